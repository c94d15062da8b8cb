// Whether a name still leads to a file as it was opened or saved, learned on threads of their own: a caller that only
// looks takes the last answer and never waits on a slow or stalled disk.
#pragma once

#include "platform/fileops/HeldFile.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class SavedFileCheck {
public:
    using Clock = std::chrono::steady_clock;
    // An answer. `since` is when the check that gave it began: a change before then is in it.
    struct Answer {
        bool isThere = false;
        std::optional<Clock::time_point> since;  // none while only taking the file gave it
    };
    // Told, on the thread that checked, each answer that differs from the one before.
    using Told = std::function<void(bool isThere)>;

    explicit SavedFileCheck(Told told = {});
    ~SavedFileCheck();
    SavedFileCheck(const SavedFileCheck&) = delete;
    SavedFileCheck& operator=(const SavedFileCheck&) = delete;

    // The file as it was taken under `name`, which leads to it now; none: no file of its own (a check answers no).
    void take(const std::filesystem::path& name, const std::optional<FileSnapshot>& file);

    // The last answer for the name, at once. A check begins on a thread of its own when none is under way and the
    // answer is a second old or was for another name (which is then taken to be as the last one said until it comes).
    Answer last(const std::filesystem::path& name);
    // A check on the calling thread; its answer becomes the last one.
    bool now(const std::filesystem::path& name);
    // A check begun now on a thread of its own; when it began, for answerSince.
    Clock::time_point ask(const std::filesystem::path& name);
    // The answer of a check begun at `begun` or later, waited for until the deadline; none when none came by then.
    std::optional<bool> answerSince(Clock::time_point begun, Clock::time_point deadline);

    // Whether the name leads to the file taken: as it was, or with the same bytes (found by their checksum), which
    // the snapshot then takes as the file's state; `other` is the last file found under the name with other bytes,
    // not read again while it stays as it was.
    static bool judge(const std::filesystem::path& name, FileSnapshot& file, std::optional<FileIdentity>& other);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}
