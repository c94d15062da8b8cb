// The loader of trace files (".trace"): the events of the "traceEvents" array written into one run per thread.
#pragma once

#include "telemetry/capture/browser/TelemetryLoader.h"

namespace telemetry {

class TracingLoader final : public TelemetryLoader {
public:
    // Every file is accepted; nothing is read.
    bool checkHeader(std::istream& in, const std::filesystem::path& path) override;
    // The file is parsed in pieces until its end, its first JSON error or a cancel. The runs come
    // ordered by pid and then tid.
    std::vector<int32_t> load(std::istream& in, panels::IProgressMonitor& monitor, uint64_t size,
                              const std::filesystem::path& path) override;
};

}
