// The loader of trace files (".trace"): the events of the "traceEvents" array written into one run per thread.
#pragma once

#include "telemetry/capture/browser/TelemetryLoader.h"

#include <string>

namespace telemetry {

class TracingLoader final : public TelemetryLoader {
public:
    // Every file is accepted; nothing is read.
    bool checkHeader(std::istream& in, const std::filesystem::path& path) override;
    // The file is parsed in pieces until its end, its first JSON error or a cancel. The runs come
    // ordered by pid and then tid.
    std::vector<int32_t> load(std::istream& in, panels::IProgressMonitor& monitor, uint64_t size,
                              const std::filesystem::path& path) override;

    // After a load: why the trace was not read to its end when its JSON breaks, ends unfinished or is missing; empty
    // when it was read whole, or when the load stopped at the memory limit, which was told.
    const std::string& unreadEnd() const { return unreadEnd_; }
    bool stoppedAtMemoryLimit() const { return stoppedAtMemoryLimit_; }

private:
    std::string unreadEnd_;
    bool stoppedAtMemoryLimit_ = false;
};

}
