// Sample and memory trees of a range of frames or of a time window, with the whole-run cache.
#pragma once

#include "telemetry/database/AggregationContext.h"

#include <memory>

namespace telemetry {

// The whole query: aggregation, own values, milliseconds and, when inverted, the bottom-up view.
// Null when the first frame of a frame range has no top-level node.
std::unique_ptr<AggregateMetricForest> aggregateSamplesForFrames(AggregationContext& context,
                                                                 TelemetryDataBase& database,
                                                                 const AggregationRequest& request, bool inverted,
                                                                 bool withCallers, bool memoryMode,
                                                                 bool invertedObjects, AllocationMode mode);

// Aggregates the request into context.ownedForest (its root closed); false for a null result.
bool aggregateRange(AggregationContext& context, const AggregationRequest& request);

}
