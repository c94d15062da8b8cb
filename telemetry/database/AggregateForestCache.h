// The database's whole-run sample tree from frame 0, kept between queries and extended by new frames.
#pragma once

#include "telemetry/database/AggregateMetricForest.h"

#include <cstdint>
#include <memory>

namespace telemetry {

class AggregateForestCache {
public:
    // Its root stays open so that later aggregation continues under it.
    std::unique_ptr<AggregateMetricForest> forest;
    // Frames 0 to lastFrame are aggregated; only frames whose end is known are.
    int32_t lastFrame = -1;
    uint64_t integratedSum = 0;
    uint64_t coveredTime = 0;
    uint32_t largestInterval = 0;
    uint32_t currentInterval = 0;
};

}
