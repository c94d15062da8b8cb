// Turning the samples of a stretch of time into weighted call paths of an aggregated forest.
#pragma once

#include "telemetry/database/AggregationContext.h"

#include <cstdint>

namespace telemetry {

// The process-wide switch that hangs ".sampler.notInsideMetric" above samples outside every
// metric; it is only ever switched on.
void flagSamplesNotInsideAnZqMetric();
bool samplesNotInsideAnZqMetricFlagged();

// Makes the current interval that of the last median-interval record at or before time.
void updateIntervalAt(AggregationContext& context, uint64_t time);
// Adds the interval-weighted time of [start, end) and its length to the context's sums.
void integrateIntervals(AggregationContext& context, uint64_t start, uint64_t end);
// Adds every sample with start <= time < end under the forest's open root.
void aggregateSamples(AggregationContext& context, uint64_t start, uint64_t end);
// Adds the chain of run-forest spans open at time, from node down, below the innermost open node.
void addMetricChain(AggregationContext& context, uint64_t time, uint32_t node, bool insideGc);
// Initialises the interval state at start and integrates the intervals over [start, end); a range
// open at its end (all ones) is integrated up to the latest time the stream has reached.
void beginIntervalRange(AggregationContext& context, uint64_t start, uint64_t end);
// Aggregates the samples of [start, end) stretch by stretch, cut at each median-interval record, so
// that every sample is weighted by the interval in force.
void aggregateSampleStretches(AggregationContext& context, uint64_t start, uint64_t end);

}
