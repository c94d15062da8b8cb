// The captures not kept: a folder beside the live captures and the list of those not told yet.
#include "telemetry/capture/CapturesNotKept.h"

#include "telemetry/capture/Folders.h"
#include "telemetry/capture/RecoveredCaptures.h"

#include "platform/consolelog/ConsoleLog.h"

#include <mutex>
#include <utility>

namespace fs = std::filesystem;

namespace telemetry {

namespace {

// The mutex guards the list, which is filled by setCaptureAside and emptied by
// takeCapturesNotKept, possibly on different threads.
struct Untold {
    std::mutex mutex;
    std::vector<CaptureNotKept> captures;
};

Untold& untold()
{
    // Never deleted, so the list can still be used while other static objects are being destroyed
    // at exit.
    static Untold* instance = new Untold;
    return *instance;
}

// Returns where the capture now lies: its new path, or the old one when the move threw, so the
// caller has a path to report either way.
fs::path moveAside(const fs::path& capture)
{
    try {
        const fs::path folder = getTempDataDirectory() / notKeptFolderName;
        // A folder that already exists is no error here.
        fs::create_directory(folder);
        return moveToFreeName(capture, folder);
    } catch (const std::exception& failure) {
        platform::WriteConsoleLogLine(std::string("Capture not set aside: ") + failure.what());
        return capture;
    }
}

}

void setCaptureAside(const fs::path& capture, const std::string& reason)
{
    // The move and the log line come before the lock, so no file work is done while the mutex is
    // held.
    const fs::path aside = moveAside(capture);
    platform::WriteConsoleLogLine("Capture not kept (" + reason + "), left at " + aside.string());
    Untold& list = untold();
    const std::lock_guard<std::mutex> lock(list.mutex);
    list.captures.push_back({aside, reason});
}

std::vector<CaptureNotKept> takeCapturesNotKept()
{
    Untold& list = untold();
    const std::lock_guard<std::mutex> lock(list.mutex);
    // Taking and emptying under one lock hands each entry out once.
    return std::exchange(list.captures, {});
}

}
