// One running instance per user: a lock file held for the process's life, and the socket beside it on which the
// running instance takes hand-overs.
#pragma once

#include "app/core/HandOverMessage.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace pelisca {

// $XDG_RUNTIME_DIR when it is a folder; else /tmp/pelisca-UID, made with mode 0700 and used only when it is a
// folder of ours (not a link) that no one else may enter. Nothing when neither will do.
std::optional<std::filesystem::path> InstanceFolder();

class InstanceLock {
public:
    // Tries to take "pelisca.lock" in the folder without waiting.
    explicit InstanceLock(const std::filesystem::path& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The path of the socket in the folder.
std::filesystem::path InstanceSocketPath(const std::filesystem::path& folder);

// Sends the message and waits up to the time for the receiver's one-byte answer; true once it came.
bool SendHandOver(const std::filesystem::path& socket, const std::string& message, int timeoutMs);

// The second start's side: up to `attempts` tries, `pauseMs` apart, each logging the waiting line; true when the
// running instance took the message. After the last try the launching line is logged.
bool HandOverToRunningInstance(const std::filesystem::path& socket, const HandOver& handOver, int attempts = 50,
                               int pauseMs = 100);

// A listening stream socket of mode 0600 at the path (a stale one replaced), non-blocking and closed on exec;
// -1 when it cannot be made.
int ListenOnInstanceSocket(const std::filesystem::path& socket);

}
