// Opening browser capture and trace files: read by their loader, then each run checked, given frames and announced.
#include "telemetry/capture/browser/BrowserFileOpen.h"

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/HeldFileStream.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/PathStrings.h"
#include "telemetry/capture/StreamLength.h"
#include "telemetry/capture/browser/BrowserRun.h"
#include "telemetry/capture/browser/TracingLoader.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryExceptions.h"

#include "platform/fileops/HeldFile.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace telemetry {

namespace {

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

// Reads the file into new runs with `loader` under the first half of `monitor`; a failure is posted, and false.
bool readRuns(TelemetryLoader& loader, std::istream& in, uint64_t size, const std::filesystem::path& path,
              panels::IProgressMonitor& monitor, std::vector<int32_t>& runs)
{
    const std::unique_ptr<panels::IProgressMonitor> reading = monitor.createSubMonitor(0.5);
    try {
        const std::vector<int32_t> loaded = loader.load(in, *reading, size, path);
        runs.insert(runs.end(), loaded.begin(), loaded.end());
        return true;
    } catch (const UnsupportedTelemetryVersion& failure) {
        postTelemetryEvent(-1, "telemetryFileOpenVersionMismatch", failure.isTooOld());
    } catch (const UnparsableTelemetryData& failure) {
        reportUnparsableBrowserFile(path, failure.what());
    }
    return false;
}

// Closes the runs that were canceled or are not to be kept, and announces the others.
void announceRuns(std::vector<int32_t>& runs, panels::IProgressMonitor& monitor, TelemetryFileLoadHost& host)
{
    for (int32_t& entry : runs) {
        if (entry == -1)
            continue;
        if (monitor.isCanceled() || !prepareLoadedRun(static_cast<uint32_t>(entry))) {
            closeRuns({entry});
            entry = -1;
            continue;
        }
        const std::unique_ptr<panels::IProgressMonitor> announcing
            = monitor.createSubMonitor(0.5 / double(runs.size()));
        host.notifyScriptNewRun(entry, *announcing);
        announcing->reportProgress(1.0);
    }
}

// True when the loader read the file without a failure or a cancel.
bool openWith(TelemetryLoader& loader, const std::filesystem::path& path, std::vector<int32_t>& runs,
              TelemetryFileLoadHost& host)
{
    if (isOverMemoryLimit()) {
        postTelemetryEvent(-1, "memoryLimitReached_OpenRefused");
        return false;
    }
    const std::unique_ptr<HeldFileStream> opened = HeldFileStream::open(path, host);
    if (!opened)
        return false;
    std::istream& in = opened->stream();
    const std::optional<uint64_t> size = streamLength(in);
    if (!size || !loader.checkHeader(in, path))
        return false;
    const std::unique_ptr<panels::IProgressMonitor> monitor = createOpeningMonitor(host, path);
    const bool read = readRuns(loader, in, *size, path, *monitor, runs);
    opened->close();
    announceRuns(runs, *monitor, host);
    return read && !monitor->isCanceled();
}

// The trace's threads know the file they were read from, so that opening it again while it is unchanged reads nothing.
void noteReadFrom(const std::vector<int32_t>& runs, const std::filesystem::path& name,
                  const platform::FileIdentity& file)
{
    for (const int32_t entry : runs) {
        if (entry == -1)
            continue;
        RunGuard guard(static_cast<uint32_t>(entry), true);
        if (guard.run())
            guard.run()->noteReadFrom(name, file);
    }
}

// A trace whose JSON breaks or ends unfinished keeps the events read before, and the reason is returned; one that
// yields no run at all is told as a file that is no valid telemetry.
std::string traceOutcome(const TracingLoader& loader, const std::filesystem::path& path,
                         const std::vector<int32_t>& runs)
{
    if (loader.stoppedAtMemoryLimit())
        return {};
    if (std::all_of(runs.begin(), runs.end(), [](int32_t run) { return run == -1; })) {
        reportUnparsableBrowserFile(path, loader.unreadEnd().empty() ? "no thread of the trace has a span"
                                                                     : loader.unreadEnd());
        return {};
    }
    if (!loader.unreadEnd().empty())
        std::cerr << "traceFileIncomplete: " << path.string() << ": " << loader.unreadEnd() << std::endl;
    return loader.unreadEnd();
}

}

void openRdpFile(const std::u16string& path, std::vector<int32_t>& runs, TelemetryFileLoadHost& host)
{
    TelemetryLoader loader;
    openWith(loader, toPathString(path), runs, host);
}

std::string openTraceFile(const std::u16string& path, std::vector<int32_t>& runs, TelemetryFileLoadHost& host)
{
    TracingLoader loader;
    const std::filesystem::path file = toPathString(path);
    const std::optional<platform::FileIdentity> identity = platform::FileIdentity::ofName(file);
    std::vector<int32_t> read;
    const std::string unreadEnd = openWith(loader, file, read, host) ? traceOutcome(loader, file, read) : "";
    if (identity)
        noteReadFrom(read, file, *identity);
    runs.insert(runs.end(), read.begin(), read.end());
    return unreadEnd;
}

}
