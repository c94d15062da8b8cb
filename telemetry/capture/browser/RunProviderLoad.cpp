// The shared open path of browser capture and trace files: read by the loader, then each run checked, given frames and announced.
#include "telemetry/capture/browser/RunProvider.h"

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/PathStrings.h"
#include "telemetry/capture/browser/BrowserRun.h"
#include "telemetry/capture/browser/TelemetryLoader.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryExceptions.h"

#include "panels/IProgressMonitor.h"

#include <fstream>
#include <iostream>
#include <memory>

namespace telemetry {

namespace {

constexpr char openingTitleKey[] = "$$$/tavrel/app/OpenKVLFile/Opening=Opening";

// Frames a loaded run gets when it has none: 60 per second up to its last time and two beyond.
constexpr double syntheticFrameRate = 60;
// More synthetic frames than a day's worth are not made.
constexpr uint64_t maxSyntheticFrames = 60 * 60 * 60 * 24;

void addSyntheticFrames(TelemetryDataBase& database)
{
    const uint64_t lastTime = database.forest.lastTime;
    const auto start = [](uint64_t k) { return static_cast<uint64_t>(double(k) * 1000000 / syntheticFrameRate); };
    uint64_t k = 0;
    do {
        ++k;
        database.addSegmentStartTime(database.frameMarkerId, start(k));
    } while (start(k) < lastTime && k < maxSyntheticFrames);
    database.addSegmentStartTime(database.frameMarkerId, start(k + 1));
    database.addSegmentStartTime(database.frameMarkerId, start(k + 2));
}

// False for a run that is gone or that is to be closed: a trace thread without a span.
bool prepareLoadedRun(uint32_t index)
{
    RunGuard guard(index, true);
    Run* run = guard.run();
    if (!run || !run->database->synthesizeMissingFrames)
        return false;
    if (run->database->getFrameCount() < 2)
        addSyntheticFrames(*run->database);
    return true;
}

}

void RunProvider::loadFile(TelemetryLoader& loader, const std::filesystem::path& path, std::vector<int32_t>& runs,
                           TelemetryFileLoadHost& host)
{
    if (isOverMemoryLimit()) {
        postTelemetryEvent(-1, "memoryLimitReached_OpenRefused");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || !loader.checkHeader(in))
        return;

    const std::unique_ptr<panels::IProgressMonitor> monitor
        = host.createProgressMonitor(host.localize(openingTitleKey), pathToWideString(path.filename()));
    {
        const std::unique_ptr<panels::IProgressMonitor> reading = monitor->createSubMonitor(0.5);
        try {
            const std::vector<int32_t> loaded = loader.load(in, *reading, static_cast<uint64_t>(size), path);
            runs.insert(runs.end(), loaded.begin(), loaded.end());
        } catch (const UnsupportedTelemetryVersion& failure) {
            postTelemetryEvent(-1, "telemetryFileOpenVersionMismatch", failure.isTooOld());
        } catch (const UnparsableTelemetryData& failure) {
            std::cerr << "unparsableTelemetryData: " << failure.what() << std::endl;
            postTelemetryEvent(-1, "unparsableTelemetryData");
        }
    }
    in.close();

    for (int32_t& entry : runs) {
        if (entry == -1)
            continue;
        const auto index = static_cast<uint32_t>(entry);
        if (monitor->isCanceled() || !prepareLoadedRun(index)) {
            closeRuns({entry});
            entry = -1;
            continue;
        }
        const std::unique_ptr<panels::IProgressMonitor> announcing
            = monitor->createSubMonitor(0.5 / double(runs.size()));
        host.notifyScriptNewRun(entry, *announcing);
        announcing->reportProgress(1.0);
    }
}

}
