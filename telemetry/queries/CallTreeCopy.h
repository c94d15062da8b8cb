// Call trees of a range of frames copied from the run forest: merged or as a sequence, top-down or inverted.
#pragma once

#include "telemetry/database/AggregateMetricForest.h"

#include <cstdint>
#include <memory>

namespace telemetry {

struct CallTreeOptions {
    bool inverted = false;
    bool withCallers = false;  // inverted only: each name with the chains of its callers
    bool sequence = false;     // one frame's nodes in time order; a longer range gives only the root
    bool hideDetailedMetrics = false;
};

// Frames are 0-based. Null when frame first has no top-level node. Merged trees from frame 0 use
// and extend the database's cache of the same hide setting; the result is always the caller's own.
std::unique_ptr<AggregateMetricForest> copyCallTree(TelemetryDataBase& database, int32_t first, int32_t last,
                                                    const CallTreeOptions& options);

}
