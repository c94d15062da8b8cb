// Statistics records for the script functions, their package names translated by the scripts.
#pragma once

#include "telemetry/queries/FrameStatisticsCache.h"

#include <cstdint>

namespace telemetry {

// The translator's results leave the script stack before the record is returned, so that the
// caller can push its own results.
FrameStatisticsRecord scriptFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last,
                                            ValueSummary memorySummary, ValueSummary gpuSummary, bool noPeakTracking);
FrameStatisticsRecord scriptAggregateFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last);

}
