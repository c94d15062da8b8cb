// The live-capture folder's sweep at each start of listening.
#include "telemetry/capture/StaleCaptureFiles.h"

#include "telemetry/capture/CaptureFrames.h"
#include "telemetry/capture/CaptureLossRecord.h"
#include "telemetry/capture/CapturesNotKept.h"
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/RecoveredCaptures.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/fileops/FileClaim.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace telemetry {

namespace {

std::vector<fs::path> entriesOf(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        entries.push_back(entry->path());
    return entries;
}

// The error's own words, without the paths that the message to the user gives apart.
std::string reasonOf(const std::exception& failure)
{
    if (const auto* fileError = dynamic_cast<const fs::filesystem_error*>(&failure))
        return fileError->code().message();
    return failure.what();
}

// The record of a capture's cut goes with its capture; one whose capture is gone is removed unless a process still
// claims it (one that is moving it with its capture).
void sweepLossRecord(const fs::path& record, const fs::path& capture)
{
    std::error_code error;
    if (fs::symlink_status(capture, error).type() != fs::file_type::not_found)
        return;
    if (platform::FileClaim::tryTake(record).held())
        fs::remove(record, error);
}

void sweep(const fs::path& entry)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(entry, error);
    if (error || entry.filename() == notKeptFolderName)
        return;
    if (status.type() != fs::file_type::regular) {
        fs::remove_all(entry, error);
        return;
    }
    if (const std::optional<fs::path> capture = captureOfLossRecord(entry)) {
        sweepLossRecord(entry, *capture);
        return;
    }
    // Held while the file moves, so that no other start takes it too.
    const platform::FileClaim claim = platform::FileClaim::tryTake(entry);
    if (!claim.held() || claim.size() == 0)
        return;
    if (removedAsNotWorthKeeping(entry))
        return;
    try {
        recoverCapture(entry);
    } catch (const std::exception& failure) {
        platform::WriteConsoleLogLine(std::string("Capture not recovered: ") + failure.what());
        setCaptureAside(entry, reasonOf(failure));
    }
}

// The names of the open runs' captures. Caller holds the list lock.
std::set<fs::path> openCaptureNames(RunList& runs)
{
    std::set<fs::path> names;
    for (const std::uint32_t id : runs.openIds()) {
        Run* run = runs.getRun(id, false);
        if (!run)
            continue;
        if (run->fileState() == Run::temporaryFile)
            names.insert(run->path().filename());
        run->unlock(false);
    }
    return names;
}

// What the live-capture folder holds now, less the open runs' captures, known by their names whether or not their
// claims could be taken; none without a folder. The list is held meanwhile, so that no run starts a capture unseen.
std::vector<fs::path> staleEntries(RunList& runs)
{
    fs::path folder;
    try {
        folder = getTempDataDirectory();
    } catch (const std::exception&) {
        return {};  // no folder, nothing left in it
    }
    RunListGuard guard(true, runs);
    const std::set<fs::path> open = openCaptureNames(runs);
    std::vector<fs::path> entries = entriesOf(folder);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const fs::path& entry) { return open.count(entry.filename()) != 0; }),
                  entries.end());
    return entries;
}

void sweepAll(const std::vector<fs::path>& entries)
{
    for (const fs::path& entry : entries)
        sweep(entry);
}

struct Sweeper {
    std::mutex mutex;
    std::thread thread;
    std::atomic<bool> running{false};
};

Sweeper& sweeper()
{
    static Sweeper* instance = new Sweeper;
    return *instance;
}

}

void recoverStaleCaptureFiles(RunList& runs)
{
    sweepAll(staleEntries(runs));
}

void startStaleCaptureSweep(RunList& runs)
{
    finishStaleCaptureSweep();
    Sweeper& current = sweeper();
    const std::lock_guard<std::mutex> lock(current.mutex);
    current.running = true;
    current.thread = std::thread([entries = staleEntries(runs), &current] {
        try {
            sweepAll(entries);
        } catch (const std::exception& failure) {
            platform::WriteConsoleLogLine(std::string("Sweep of the live-capture folder ended: ") + failure.what());
        }
        current.running = false;
    });
}

bool staleCaptureSweepRunning()
{
    return sweeper().running;
}

void finishStaleCaptureSweep()
{
    Sweeper& current = sweeper();
    std::thread ended;
    {
        const std::lock_guard<std::mutex> lock(current.mutex);
        ended = std::move(current.thread);
    }
    if (ended.joinable())
        ended.join();
}

}
