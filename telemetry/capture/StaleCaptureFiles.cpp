// Clearing the live-capture folder.
#include "telemetry/capture/StaleCaptureFiles.h"

#include "telemetry/capture/Folders.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace telemetry {

namespace {

// The capture files of open runs. Caller holds the list lock.
std::set<fs::path> openCaptureFiles(RunList& runs)
{
    std::set<fs::path> files;
    for (std::uint32_t id = 0; id < runs.size(); ++id) {
        Run* run = runs.getRun(id, false);
        if (!run)
            continue;
        if (run->fileState() == Run::temporaryFile)
            files.insert(run->path().filename());
        run->unlock(false);
    }
    return files;
}

}

void removeStaleCaptureFiles(RunList& runs)
{
    try {
        RunListGuard guard(true, runs);
        const fs::path folder = getTempDataDirectory();
        const std::set<fs::path> kept = openCaptureFiles(runs);
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            if (kept.count(entry->path().filename()) == 0) {
                std::error_code ignored;
                fs::remove_all(entry->path(), ignored);
            }
        }
    } catch (const std::exception&) {
        // a folder that cannot be found or read keeps its files
    }
}

}
