// Checks of a saved file's name: one at a time on a thread of their own, their answer kept for the callers that look.
#include "platform/fileops/SavedFileCheck.h"

#include "platform/fileops/FileChecksum.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {

constexpr std::chrono::seconds answerAge(1);

}

// What a check works on: copies, so that it runs without the lock; its findings go back if the file and the name are
// still those it checked.
struct CheckOf {
    std::filesystem::path name;
    std::optional<FileSnapshot> file;
    std::optional<FileIdentity> other;
    std::uint64_t takes = 0;
    SavedFileCheck::Clock::time_point since;

    bool run() { return file && SavedFileCheck::judge(name, *file, other); }
};

struct SavedFileCheck::State {
    std::mutex mutex;
    std::condition_variable answered;
    std::mutex tellMutex;
    Told told;
    std::filesystem::path name;
    std::optional<FileSnapshot> file;
    std::optional<FileIdentity> other;
    std::uint64_t takes = 0;  // a check of a file taken before the last take gives no answer
    Answer answer;
    Clock::time_point answeredAt;  // of the answer's check, or of the take
    bool checking = false;         // a check of its own thread under way

    // Under the lock: the answers are of this name from now on; one of another name is not a second old.
    void askFor(const std::filesystem::path& asked)
    {
        if (asked == name)
            return;
        name = asked;
        other.reset();
        answeredAt = Clock::time_point();
    }

    CheckOf begin()
    {
        return CheckOf{name, file, other, takes, Clock::now()};
    }

    // The check's findings, unless the file was taken again or the name changed meanwhile, or a later check answered.
    void finish(CheckOf check, bool isThere, bool ownThread)
    {
        bool changed = false;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (ownThread)
                checking = false;
            if (check.takes == takes && check.name == name && check.since >= answeredAt) {
                file = std::move(check.file);
                other = std::move(check.other);
                changed = answer.isThere != isThere;
                answer = Answer{isThere, check.since};
                answeredAt = check.since;
            }
        }
        answered.notify_all();
        if (changed)
            tell(isThere);
    }

    // Outside the lock, so that the listener may look; never once the check is gone.
    void tell(bool isThere)
    {
        const std::lock_guard<std::mutex> lock(tellMutex);
        if (told)
            told(isThere);
    }

    void stopTelling()
    {
        const std::lock_guard<std::mutex> lock(tellMutex);
        told = nullptr;
    }

    // Under the lock. A thread that cannot be had leaves the answer as it was, for a later look to try again.
    static void checkOnItsOwnThread(const std::shared_ptr<State>& state)
    {
        state->checking = true;
        try {
            std::thread([state, check = state->begin()]() mutable {
                const bool isThere = check.run();
                state->finish(std::move(check), isThere, true);
            }).detach();
        } catch (const std::system_error&) {
            state->checking = false;
        }
    }
};

SavedFileCheck::SavedFileCheck(Told told) : state_(std::make_shared<State>())
{
    state_->told = std::move(told);
}

// A check still under way finishes on a state nobody asks any more.
SavedFileCheck::~SavedFileCheck() { state_->stopTelling(); }

void SavedFileCheck::take(const std::filesystem::path& name, const std::optional<FileSnapshot>& file)
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->takes;
    state_->name = name;
    state_->file = file;
    state_->other.reset();
    state_->answer = Answer{file.has_value(), std::nullopt};
    state_->answeredAt = Clock::now();
}

SavedFileCheck::Answer SavedFileCheck::last(const std::filesystem::path& name)
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->askFor(name);
    if (!state_->checking && Clock::now() - state_->answeredAt >= answerAge)
        State::checkOnItsOwnThread(state_);
    return state_->answer;
}

bool SavedFileCheck::now(const std::filesystem::path& name)
{
    CheckOf check;
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->askFor(name);
        check = state_->begin();
    }
    const bool isThere = check.run();
    state_->finish(std::move(check), isThere, false);
    return isThere;
}

SavedFileCheck::Clock::time_point SavedFileCheck::ask(const std::filesystem::path& name)
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->askFor(name);
    const Clock::time_point begun = Clock::now();
    State::checkOnItsOwnThread(state_);
    return begun;
}

std::optional<bool> SavedFileCheck::answerSince(Clock::time_point begun, Clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    const bool came = state_->answered.wait_until(
        lock, deadline, [&] { return state_->answer.since && *state_->answer.since >= begun; });
    return came ? std::optional(state_->answer.isThere) : std::nullopt;
}

bool SavedFileCheck::judge(const std::filesystem::path& name, FileSnapshot& file, std::optional<FileIdentity>& other)
{
    const std::optional<FileIdentity> there = FileIdentity::ofName(name);
    if (!there || (other && there->sameState(*other)))
        return false;
    if (file.holdsTheBytesTaken(*there, [&name] { return fileChecksum(name); }))
        return true;
    other = there;
    return false;
}

}
