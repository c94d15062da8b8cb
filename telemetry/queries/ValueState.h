// The last value of every memory, GPU, draw-call and CPU metric before a frame, with checkpoints every 1000 frames.
#pragma once

#include "telemetry/database/QueryCaches.h"
#include "telemetry/queries/NameRules.h"
#include "telemetry/queries/ValueMetrics.h"

#include <cstdint>

namespace telemetry {

constexpr int32_t valueStateCheckpointInterval = 1000;

// The state at the start of the frame, kept by the database in one of its two cached states until
// a later call replaces it; null for a negative frame.
ValueStateMap* valueStateAtFrame(TelemetryDataBase& database, int32_t frame);
ValueStateMap* valueStateAtFrame(TelemetryDataBase& database, int32_t frame, NameRules& rules);

// Records into state the values of the top-level nodes from the first node of `from` through the
// first node of `to` (the forest's last node when `to` has none), clipping the first and the last.
void walkValueNodes(TelemetryDataBase& database, int32_t from, int32_t to, ValueStateMap& state, NameRules& rules);
void collectValueNodes(uint32_t node, TelemetryDataBase& database, const TimeWindow* window, ValueStateMap& state,
                       NameRules& rules);

}
