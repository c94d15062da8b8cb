// Arguments of the query functions: frame numbers, optional booleans, value summaries and the sampler filter.
#pragma once

#include "telemetry/database/AggregationContext.h"
#include "telemetry/queries/FrameStatistics.h"

#include <cstdint>
#include <fstream>

struct lua_State;

namespace telemetry {

class TelemetryDataBase;

// A 1-based frame number argument as a 0-based frame.
int32_t checkFrameArg(lua_State* L, int argument);
// The same, `absent` when the argument is none or nil.
int32_t optFrameArg(lua_State* L, int argument, int32_t absent);
// False when the argument is none or nil; otherwise it must be a boolean.
bool optBooleanArg(lua_State* L, int argument);

// "average", "peak" or "current"; any other text raises "Invalid memory summary type".
ValueSummary checkSummaryArg(lua_State* L, int argument);
// The same, "current" when the argument is none or nil.
ValueSummary optSummaryArg(lua_State* L, int argument);

// The request of a sample query over frames first to last (0-based) with the filter table at
// `argument`: filterMetric, startTime, endTime and numAggregatedMetrics. Anything but a table is no filter.
AggregationRequest readSamplerFilter(lua_State* L, int argument, TelemetryDataBase& database, int32_t first,
                                     int32_t last);

// The path argument of a capture function, handed to the file system as it is and opened for
// binary writing, truncated.
std::ofstream openCaptureArg(lua_State* L, int argument);

}
