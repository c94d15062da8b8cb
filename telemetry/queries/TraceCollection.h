// The values of a string metric over a range of frames, with the database's list from frame 0.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace telemetry {

class TelemetryDataBase;

struct TraceEntry {
    uint64_t time;
    uint32_t stringId;
};

// The list collected from frame 0 for one metric, extended as later frames are asked for.
class TraceList {
public:
    uint32_t nameId = 0;
    int32_t lastFrame = -1;
    std::vector<TraceEntry> entries;

    uint64_t memoryUse() const { return uint64_t(entries.capacity()) * sizeof(TraceEntry); }
};

// The string values named nameId in frames first to last (0-based), depth first in time order;
// values outside the range are left out. None when frame first has no top-level node.
std::optional<std::vector<TraceEntry>> collectTraces(TelemetryDataBase& database, uint32_t nameId, int32_t first,
                                                     int32_t last);

}
