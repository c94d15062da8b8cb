// The names a trace thread's run gives its spans and markers, each interned once per thread.
#pragma once

#include "telemetry/capture/browser/DenseIdMap.h"
#include "telemetry/capture/browser/IdMap.h"
#include "telemetry/capture/browser/TraceEvent.h"
#include "telemetry/capture/browser/TraceMarkerTexts.h"
#include "telemetry/database/StringPool.h"

#include <cstdint>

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
    // Keeps the run's `name` in `names` under `key`.
    template <typename Map>
    static uint32_t keep(Map& names, uint32_t key, uint32_t name);

    const StringPool& events_;
    TraceMarkerTexts& markers_;
    StringPool& run_;
    IdMap spanNames_;    // by event text id
    DenseIdMap markerNames_;  // by marker text index
};

}
