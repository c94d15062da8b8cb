// The runs of a trace file, one per thread, and the writing of each trace event into its thread's run.
#pragma once

#include "telemetry/capture/browser/IRunProvider.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace telemetry {

class RunProvider final : public IRunProvider {
public:
    // A trace naming more threads than this is refused: each thread's run holds a database.
    static constexpr std::size_t defaultMaxThreads = 256;

    explicit RunProvider(std::size_t maxThreads = defaultMaxThreads);
    // Detaches and frees the builders; the runs stay.
    ~RunProvider() override;

    // Throws UnparsableTelemetryData for a thread beyond `maxThreads`.
    TraceThreadRun& builderForThread(double pid, double tid) override;
    void processTraceEvent(TraceThreadRun& thread, const TraceEvent& event) override;

    // The indices of the runs made, by pid and then tid, ascending.
    std::vector<int32_t> runIndices() const;

private:
    void writeThreadName(TraceThreadRun& thread, const TraceEvent& event);
    std::string_view text(uint32_t id) const;

    std::map<double, std::map<double, TraceThreadRun>> threads_;
    std::size_t maxThreads_;
    std::size_t threadCount_ = 0;
};

}
