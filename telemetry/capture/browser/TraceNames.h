// The names a trace thread's run gives its spans and markers, each interned once per thread.
#pragma once

#include "telemetry/capture/browser/TraceEvent.h"
#include "telemetry/capture/browser/TraceMarkerTexts.h"
#include "telemetry/database/StringPool.h"

#include <cstdint>
#include <vector>

namespace telemetry {

class TraceNames {
public:
    // `events` holds the events' texts, `markers` the file's marker texts, `run` the names of the run.
    TraceNames(const StringPool& events, TraceMarkerTexts& markers, StringPool& run)
        : events_(events), markers_(markers), run_(run)
    {
    }

    // The span name of an event: its "name".
    uint32_t spanName(const TraceEvent& event);
    // The marker name of an event: "cat.ph.name.id.args-name".
    uint32_t markerName(const TraceEvent& event);

private:
    // The run's id of `text` kept in `cache` at `index`, interned on first use.
    uint32_t runName(std::vector<uint32_t>& cache, uint32_t index, std::string_view text);

    const StringPool& events_;
    TraceMarkerTexts& markers_;
    StringPool& run_;
    std::vector<uint32_t> spanNames_;    // by event text id; 0 until first used
    std::vector<uint32_t> markerNames_;  // by marker text index; 0 until first used
};

}
