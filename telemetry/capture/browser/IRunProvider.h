// What the trace event target asks of the loader of a trace file: the run of each thread and the writing of an event into it.
#pragma once

#include "telemetry/capture/browser/TraceEvent.h"
#include "telemetry/capture/browser/TraceNames.h"
#include "telemetry/database/StringPool.h"

#include <cstdint>
#include <memory>

namespace telemetry {

class TelemetryDataBase;
class TelemetryDataBaseBuilder;

// The run made for one thread of a trace file, with that thread's time base.
struct TraceThreadRun {
    uint32_t runIndex = 0;
    TelemetryDataBase* database = nullptr;
    std::unique_ptr<TelemetryDataBaseBuilder> builder;
    bool hasTimeBase = false;
    double timeBase = 0;  // microseconds, the "ts" of the thread's first event that is not metadata
    std::unique_ptr<TraceNames> names;

    TraceThreadRun();
    TraceThreadRun(TraceThreadRun&&) noexcept;
    ~TraceThreadRun();
};

class IRunProvider {
public:
    IRunProvider() = default;
    IRunProvider(const IRunProvider&) = delete;
    IRunProvider& operator=(const IRunProvider&) = delete;
    virtual ~IRunProvider() = default;

    // The run of the thread, made on first use.
    virtual TraceThreadRun& builderForThread(double pid, double tid) = 0;
    // Writes one event, whose texts are ids of `strings`, into its thread's run; the thread's first
    // event that is not metadata sets its time base.
    virtual void processTraceEvent(TraceThreadRun& thread, const TraceEvent& event) = 0;

    // The pool of the parser's keys and of the events' texts.
    StringPool strings;
};

}
