// The request and the working state of one aggregation of samples or allocations over frames or time.
#pragma once

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/FramePathMemo.h"
#include "telemetry/database/FunctionStatisticsTable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace telemetry {

class TelemetryDataBase;

struct AggregationRequest {
    bool useFrames = true;
    int32_t numAggregatedMetrics = 0;
    int32_t firstFrame = 0;  // 0-based
    int32_t lastFrame = 0;
    uint64_t startTime = 0;
    uint64_t endTime = 0;
    uint32_t filterMetric = 0;  // name id, 0 for none
};

// The sampling interval in force while samples are aggregated, and the interval-weighted time.
struct IntervalState {
    static constexpr uint64_t noFurtherRecord = UINT64_MAX;

    uint32_t currentInterval = 0;
    uint32_t recordIndex = 0;
    uint64_t nextRecordTime = 0;  // 0 until initialised
    uint32_t lastRecordIndex = 0;
    uint64_t integratedSum = 0;   // interval x microseconds
    uint64_t coveredTime = 0;
    uint32_t largestInterval = 0;
};

struct RootTotals {
    uint64_t cumulativeTime = 0;
    uint32_t count = 0;
    uint64_t cumulativeBytes = 0;
    uint32_t cumulativeAllocations = 0;
};

struct AggregationContext {
    explicit AggregationContext(TelemetryDataBase& owner);

    TelemetryDataBase* database;
    bool memoryMode = false;
    AllocationMode allocationMode = AllocationMode::allocations;
    IntervalState intervals;
    uint32_t filter = 0;
    uint64_t rangeEnd = 0;
    // The forest being filled: the database's cached forest, or ownedForest.
    AggregateMetricForest* forest = nullptr;
    std::unique_ptr<AggregateMetricForest> ownedForest;
    RootTotals totals;
    uint32_t exitNameId = 0;
    uint32_t gcNameId = 0;
    FunctionStatisticsTable ownStatistics;
    FunctionStatisticsTable* statistics = &ownStatistics;
    // Allocation and deallocation records both, so that any mode can be read from the table.
    bool collectBothRecordKinds = false;
    // Hangs ".sampler.notInsideMetric" above samples taken outside every metric.
    bool flagSamplesNotInsideMetric;
    // The nodes of the stacks met so far in `forest`, and the nodes of the stack being entered.
    FramePathMemo framePaths;
    std::vector<uint32_t> enteredFrames;
};

}
