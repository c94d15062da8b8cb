// The statistics record of a range of frames, walked from the run forest with the run's caches.
#pragma once

#include "telemetry/queries/FrameStatisticsCache.h"
#include "telemetry/queries/NameRules.h"
#include "telemetry/queries/ValueMetrics.h"

#include <cstdint>

namespace telemetry {

class IFriendlyNameTranslator;

// Frames are numbered from 0. Ranges from frame 0 extend the database's running record; others
// start from the value state at their first frame. No record when the first frame has no top-level
// node. `noPeakTracking` leaves out the memory maxima (for aggregates). The translator, when
// given, translates package names not yet in the database's friendly-name cache.
FrameStatisticsRecord computeFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last,
                                             ValueSummary memorySummary, ValueSummary gpuSummary,
                                             bool noPeakTracking, IFriendlyNameTranslator* translator = nullptr);
// The same, answering rule questions from the caller's memo (an aggregate keeps one for all its frames).
FrameStatisticsRecord computeFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last,
                                             ValueSummary memorySummary, ValueSummary gpuSummary,
                                             bool noPeakTracking, NameRules& rules,
                                             IFriendlyNameTranslator* translator);

// Sets the record's category times to those computeFrameStatistics gives one frame, without its
// values, events and packages (the record's other fields stay as they are); false, with the
// record untouched, when the frame has no top-level node.
bool computeFrameTimes(FrameStatistics& record, TelemetryDataBase& database, int32_t frame, NameRules& rules);

// Adds a node and its subtree to the record: span time to time categories (exclusive of
// categorised children), values to the record's value clock and, when counting, events.
void accumulateNode(FrameStatistics& record, uint32_t node, TelemetryDataBase& database, NameRules& rules,
                    int32_t parentCategory, bool topLevel, bool countEvents, const TimeWindow* window);

}
