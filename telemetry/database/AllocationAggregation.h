// Summing the allocation or deallocation records of a stretch of time into a statistics table.
#pragma once

#include "telemetry/database/AggregationContext.h"

#include <cstdint>

namespace telemetry {

// Adds the records of [start, end) to the context's table: by allocation time, or by deallocation
// time with deallocations; liveOnly leaves out objects freed by the end of the query's range.
void aggregateAllocations(AggregationContext& context, uint64_t start, uint64_t end, bool liveOnly,
                          bool deallocations);

}
