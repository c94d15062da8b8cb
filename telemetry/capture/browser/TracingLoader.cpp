// The loader of trace files (".trace"): the events of the "traceEvents" array written into one run per thread.
#include "telemetry/capture/browser/TracingLoader.h"

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/StreamReadAhead.h"
#include "telemetry/capture/browser/BrowserRun.h"
#include "telemetry/capture/browser/RunProvider.h"
#include "telemetry/capture/browser/WebkitClientHandler.h"
#include "telemetry/database/TelemetryExceptions.h"

#include "panels/IProgressMonitor.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace telemetry {

namespace {

// Pieces small enough to stay in the cache, read ahead on a thread of their own; progress and the memory limit are
// looked at every million bytes.
constexpr std::size_t pieceSize = 65536;
constexpr uint64_t checkInterval = 1000000;

// Parses the file to its end; why its JSON was not read whole, empty when it was (or when the load was canceled).
std::string parse(std::istream& in, WebkitClientHandler& handler, panels::IProgressMonitor& monitor, uint64_t size)
{
    StreamReadAhead reading(in, size, pieceSize);
    uint64_t total = 0;
    uint64_t nextCheck = checkInterval;
    while (total < size && !monitor.isCanceled()) {
        const std::string_view piece = reading.next();
        if (piece.size() != std::min<uint64_t>(pieceSize, size - total))
            throw UnparsableTelemetryData("the trace file ends after " + std::to_string(total + piece.size())
                                          + " of its " + std::to_string(size) + " bytes");
        total += piece.size();
        if (!handler.feedJson(piece.data(), piece.size()))
            return "its JSON breaks within its first " + std::to_string(total) + " bytes";
        if (total < nextCheck && total < size)
            continue;
        nextCheck = total + checkInterval;
        monitor.reportProgress(double(total) / double(size));
        if (isOverMemoryLimit())
            throw TraceMemoryLimitReached();
    }
    if (monitor.isCanceled() || handler.finishJson())
        return {};
    return size == 0 ? "the file is empty" : "its JSON ends unfinished after " + std::to_string(size) + " bytes";
}

}

bool TracingLoader::checkHeader(std::istream&, const std::filesystem::path&)
{
    return true;
}

std::vector<int32_t> TracingLoader::load(std::istream& in, panels::IProgressMonitor& monitor, uint64_t size,
                                         const std::filesystem::path&)
{
    auto provider = std::make_unique<RunProvider>();
    unreadEnd_.clear();
    stoppedAtMemoryLimit_ = false;
    try {
        WebkitClientHandler handler(nullptr, provider.get());
        handler.setLive(false);
        unreadEnd_ = parse(in, handler, monitor, size);
    } catch (const TraceMemoryLimitReached&) {
        postTelemetryEvent(-1, "memoryLimitReached_LoadingStopped");
        stoppedAtMemoryLimit_ = true;
    } catch (...) {
        const std::vector<int32_t> runs = provider->runIndices();
        provider.reset();
        closeRuns(runs);
        throw;
    }
    monitor.reportProgress(1.0);
    return provider->runIndices();
}

}
