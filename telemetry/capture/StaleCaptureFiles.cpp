// The live-capture folder's sweep at each start of listening.
#include "telemetry/capture/StaleCaptureFiles.h"

#include "telemetry/capture/Folders.h"
#include "telemetry/capture/RecoveredCaptures.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/fileops/FileClaim.h"

#include <filesystem>
#include <set>
#include <string>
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

// The names of the open runs' captures. Caller holds the list lock.
std::set<fs::path> openCaptureNames(RunList& runs)
{
    std::set<fs::path> names;
    for (std::uint32_t id = 0; id < runs.size(); ++id) {
        Run* run = runs.getRun(id, false);
        if (!run)
            continue;
        if (run->fileState() == Run::temporaryFile)
            names.insert(run->path().filename());
        run->unlock(false);
    }
    return names;
}

void sweep(const fs::path& entry)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(entry, error);
    if (error)
        return;
    if (status.type() != fs::file_type::regular) {
        fs::remove_all(entry, error);
        return;
    }
    // Held while the file moves, so that no other start takes it too.
    const platform::FileClaim claim = platform::FileClaim::tryTake(entry);
    if (!claim.held() || claim.size() == 0)
        return;
    try {
        recoverCapture(entry);
    } catch (const std::exception& failure) {
        platform::WriteConsoleLogLine(std::string("Capture not recovered: ") + failure.what());
    }
}

}

void recoverStaleCaptureFiles(RunList& runs)
{
    fs::path folder;
    try {
        folder = getTempDataDirectory();
    } catch (const std::exception&) {
        return;  // no folder, nothing left in it
    }
    RunListGuard guard(true, runs);
    const std::set<fs::path> open = openCaptureNames(runs);
    for (const fs::path& entry : entriesOf(folder))
        if (open.count(entry.filename()) == 0)
            sweep(entry);
}

}
