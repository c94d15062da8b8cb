// The names a trace thread's run gives its spans and markers, each built and interned once per thread.
#pragma once

#include "telemetry/capture/browser/TraceEvent.h"
#include "telemetry/database/StringPool.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace telemetry {

class TraceNames {
public:
    // `events` holds the events' texts, `run` the names of the run.
    TraceNames(const StringPool& events, StringPool& run) : events_(events), run_(run) {}

    // The span name of an event: its "name".
    uint32_t spanName(const TraceEvent& event);
    // The marker name of an event: "cat.ph.name.id.args-name".
    uint32_t markerName(const TraceEvent& event);

private:
    using MarkerKey = std::array<uint32_t, 5>;
    struct MarkerKeyHash {
        size_t operator()(const MarkerKey& key) const;
    };

    const StringPool& events_;
    StringPool& run_;
    std::vector<uint32_t> spanNames_;  // by event text id; 0 until first used
    std::unordered_map<MarkerKey, uint32_t, MarkerKeyHash> markerNames_;
};

}
