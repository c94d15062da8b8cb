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

// Where a range ending with frame last ends: the start of the next frame, else the end of the
// forest's last top-level node.
uint64_t rangeEndTime(TelemetryDataBase& database, int32_t last);

// The last frame that later data can no longer reach: the next frame has started, the forest's time
// has reached that start (nothing of the frame waits in the builder) and no span still open began
// before it. -1 when no frame is complete. Caches of ranges from frame 0 hold only complete frames.
int32_t lastCompleteFrame(const TelemetryDataBase& database);

// Calls visit(index, clip) for each top-level node from the first position to the last in order,
// the clipped ones whatever their time.
template <typename Visit>
void forEachTopLevelPosition(const MetricForest& forest, const FrameRangeWalk& walk, Visit visit)
{
    const uint32_t count = forest.getTopLevelCount();
    for (uint32_t position = walk.firstPosition; position <= walk.lastPosition && position < count; ++position)
        visit(forest.getTopLevelNode(position), walk.clipAt(position));
}

// Calls visit(index, clip) for each top-level node of the range in order. A clipped node that lies
// wholly outside the range (the previous frame's last node, the next frame's first) is left out.
template <typename Visit>
void forEachTopLevelInRange(const MetricForest& forest, const FrameRangeWalk& walk, Visit visit)
{
    forEachTopLevelPosition(forest, walk, [&](uint32_t index, const FrameTimeRange* clip) {
        if (!clip || clip->overlaps(forest, index))
            visit(index, clip);
    });
}

}
