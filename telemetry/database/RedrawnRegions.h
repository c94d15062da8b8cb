// The rendering passes of one frame as aggregated trees of its rendering metrics and drawn bitmaps.
#pragma once

#include "telemetry/database/AggregateMetricForest.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace telemetry {

using RenderPassForests = std::vector<std::unique_ptr<AggregateMetricForest>>;

// A node of one of the pass forests being built.
struct PassNode {
    AggregateMetricForest* forest = nullptr;
    uint32_t index = 0;
};

// The walk state of the pass being built.
struct RedrawnRegionsState {
    PassNode collection;                            // ".optimize.rend.bitmapdata.collection", none at first
    std::unordered_map<uint32_t, PassNode> bitmaps;  // bitmap key -> its ".optimize.rend.bitmapdata" node

    void clear()
    {
        collection = PassNode{};
        bitmaps.clear();
    }
};

// One forest per rendering pass of frame first; none unless first equals last, and none when the
// frame has no top-level node. A frame without rendering metrics gives an empty list. A screen ends
// its pass also inside spans, which go on in the next pass; a node's count is how often it ran.
std::optional<RenderPassForests> buildRedrawnRegionsTree(RedrawnRegionsState& state, TelemetryDataBase& database,
                                                         int32_t first, int32_t last);

}
