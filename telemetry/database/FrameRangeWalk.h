// The run forest's top-level nodes that make up a range of frames, with the range's clipping.
#pragma once

#include "telemetry/database/FrameTimeRange.h"

#include <cstdint>
#include <optional>

namespace telemetry {

class TelemetryDataBase;

struct FrameRangeWalk {
    uint32_t firstPosition;
    uint32_t lastPosition;  // inclusive
    FrameTimeRange range;   // from the start of the first frame to the start of the frame after the last

    // The first and the last position are clipped to the range; those between lie inside it.
    const FrameTimeRange* clipAt(uint32_t position) const
    {
        return position == firstPosition || position == lastPosition ? &range : nullptr;
    }
};

// Null when frame first has no top-level node; the frame after the last defaults to the last
// top-level node and the end of time.
std::optional<FrameRangeWalk> findFrameRange(TelemetryDataBase& database, int32_t first, int32_t last);

// Calls visit(index, clip) for each top-level node of the range in order. A clipped node that lies
// wholly outside the range (the previous frame's last node, the next frame's first) is left out.
template <typename Visit>
void forEachTopLevelInRange(const MetricForest& forest, const FrameRangeWalk& walk, Visit visit)
{
    const uint32_t count = forest.getTopLevelCount();
    for (uint32_t position = walk.firstPosition; position <= walk.lastPosition && position < count; ++position) {
        const uint32_t index = forest.getTopLevelNode(position);
        const FrameTimeRange* clip = walk.clipAt(position);
        if (clip && !clip->overlaps(forest, index))
            continue;
        visit(index, clip);
    }
}

}
