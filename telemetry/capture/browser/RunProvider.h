// The runs of a trace file, one per thread, and the writing of each trace event into its thread's run.
#pragma once

#include "telemetry/capture/browser/IRunProvider.h"
#include "telemetry/capture/browser/TraceMarkerTexts.h"
#include "telemetry/capture/browser/TraceThreadTable.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace telemetry {

// The process went over the memory limit while a trace was loaded: loading stops, its runs stay.
class TraceMemoryLimitReached : public std::runtime_error {
public:
    TraceMemoryLimitReached() : std::runtime_error("the trace was loaded up to the memory limit") {}
};

class RunProvider final : public IRunProvider {
public:
    RunProvider() = default;
    // Detaches and frees the builders; the runs stay.
    ~RunProvider() override;

    // A new thread's run holds a database: over the memory limit it throws TraceMemoryLimitReached.
    TraceThreadRun& builderForThread(double pid, double tid) override;
    void processTraceEvent(TraceThreadRun& thread, const TraceEvent& event) override;

    // The indices of the runs made, by pid and then tid, ascending.
    std::vector<int32_t> runIndices() const;

private:
    TraceThreadRun& findOrAddThread(double pid, double tid);
    TraceThreadRun& findOrAddInMaps(double pid, double tid);
    // Against the limit of now, the working set as measured at most sixteen new threads ago: a
    // trace names its threads at its start, where each costs the process little. Over it, the limit is judged afresh.
    bool isOverMemoryLimitForNewThread();
    void writeThreadName(TraceThreadRun& thread, const TraceEvent& event);
    std::string_view text(uint32_t id) const;

    TraceMarkerTexts markerTexts_{strings};
    // The ids in `strings` of the texts an event is told apart by.
    const uint32_t begin_ = internString(strings, "B");
    const uint32_t end_ = internString(strings, "E");
    const uint32_t metadata_ = internString(strings, "M");
    const uint32_t threadName_ = internString(strings, "thread_name");
    // Own the threads in the order runIndices gives; the table finds them by one probe.
    std::map<double, std::map<double, TraceThreadRun>> threads_;
    TraceThreadTable threadTable_;
    // The thread of the last event: events come in runs of one thread, so most need no map lookup.
    TraceThreadRun* lastThread_ = nullptr;
    double lastPid_ = 0;
    double lastTid_ = 0;
    uint64_t workingSet_ = 0;
    uint32_t threadsSinceMeasure_ = 0;
};

}
