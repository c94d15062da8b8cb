// The database's call trees of frames 0 to k, one per hide setting, extended as later frames arrive.
#pragma once

#include "telemetry/database/AggregateMetricForest.h"

#include <cstdint>
#include <memory>

namespace telemetry {

class CallTreeCache {
public:
    struct Entry {
        std::unique_ptr<AggregateMetricForest> tree;  // merged, cumulative times only
        int32_t lastFrame = -1;
    };

    Entry& entry(bool hideDetailedMetrics) { return entries_[hideDetailedMetrics ? 1 : 0]; }
    uint64_t memoryUse() const;

private:
    Entry entries_[2];
};

// The database's cache, made on first use.
CallTreeCache& callTreeCacheOf(TelemetryDataBase& database);

}
