// The replay threads' test hook, kept under a mutex.
#include "telemetry/threed/ReplayTestHooks.h"

#include <mutex>
#include <utility>

namespace telemetry {

namespace {

std::mutex hookLock;

ReplayCommandHook& installedHook()
{
    static ReplayCommandHook* hook = new ReplayCommandHook;  // outlives every replay thread
    return *hook;
}

}

void setReplayCommandHook(ReplayCommandHook hook)
{
    std::lock_guard lock(hookLock);
    installedHook() = std::move(hook);
}

ReplayCommandHook replayCommandHook()
{
    std::lock_guard lock(hookLock);
    return installedHook();
}

}
