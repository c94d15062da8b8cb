// The statistics of a frame range summed from one record per frame, with category shares scaled to the busiest frame.
#pragma once

#include "telemetry/queries/FrameStatisticsCache.h"

#include <cstdint>

namespace telemetry {

class IFriendlyNameTranslator;

// Totals and event counts are averages per frame; time, memory and GPU categories are their shares
// of all frames scaled to the largest frame sum; CPU usage is the largest of any frame. No record
// for an empty range. The record is not finalised.
FrameStatisticsRecord computeAggregateFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last,
                                                      IFriendlyNameTranslator* translator = nullptr);

}
