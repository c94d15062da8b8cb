// The searches for the next frame that holds a metric, or whose script time the samples cover poorly.
#pragma once

#include <cstdint>

namespace telemetry {

class TelemetryDataBase;

// The 0-based frame from frame on that holds a node named nameId; -1 when none.
int32_t findFrameContainingMetric(TelemetryDataBase& database, int32_t frame, uint32_t nameId);

// The first frame from frame on with more than 5 ms of category-8 time of which more than a
// quarter is covered neither by ".zq.doactions" nor by samples outside every span; -1 when none.
int32_t findFrameWithMissingSamples(TelemetryDataBase& database, int32_t frame);

}
