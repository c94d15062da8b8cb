// Sample and memory trees of a range of frames or of a time window, with the whole-run cache.
#pragma once

#include "telemetry/database/AggregationContext.h"

#include <memory>

namespace telemetry {

// What a tree query makes of its aggregated forest.
struct SampleTreeForm {
    bool inverted = false;
    bool withCallers = false;
    bool memoryMode = false;
    bool invertedObjects = false;
    AllocationMode mode = AllocationMode::allocations;
};

// The whole query: aggregation, own values, milliseconds and, when inverted, the bottom-up view.
// Null when the first frame of a frame range has no top-level node.
std::unique_ptr<AggregateMetricForest> aggregateSamplesForFrames(AggregationContext& context,
                                                                 TelemetryDataBase& database,
                                                                 const AggregationRequest& request, bool inverted,
                                                                 bool withCallers, bool memoryMode,
                                                                 bool invertedObjects, AllocationMode mode);

// The query in two halves. The first reads the run, under its lock: the aggregated forest (null
// for a null result), context.intervals holding the query's interval sums.
std::unique_ptr<AggregateMetricForest> aggregateSampleTree(AggregationContext& context, TelemetryDataBase& database,
                                                           const AggregationRequest& request, bool memoryMode,
                                                           AllocationMode mode);
// The second works on the query's own forest and reads of the database only name ids fixed when it
// was made, so a query may run it with the run's lock released while the run stays open.
std::unique_ptr<AggregateMetricForest> finishSampleTree(std::unique_ptr<AggregateMetricForest> forest,
                                                        const SampleTreeForm& form);

// Aggregates the request into context.ownedForest (its root closed); false for a null result.
bool aggregateRange(AggregationContext& context, const AggregationRequest& request);

// Adds at most `frames` complete frames up to lastFrame to the whole-run sample tree that queries from
// frame 0 without a filter extend; true while such frames remain. A caller may release the run's lock
// between calls, so that a first query over a long run lets the writer in between blocks of frames.
bool extendWholeRunSampleCache(TelemetryDataBase& database, int32_t lastFrame, int32_t frames);

}
