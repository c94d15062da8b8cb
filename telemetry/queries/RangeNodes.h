// The run-forest nodes of one top-level subtree of a range walk, clipped to the range when it is the first or the last.
#pragma once

#include "telemetry/database/FrameTimeRange.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <cstdint>

namespace telemetry {

// A node of the walk's first or last top-level subtree is clipped to the window; others are not.
struct RangeNodes {
    const MetricForest& forest;
    const FrameTimeRange* clip;

    uint64_t start(uint32_t index) const
    {
        const uint64_t at = forest.getNodeStartTime(index, forest.node(index));
        return clip ? std::max(at, clip->start) : at;
    }

    uint64_t spanTime(uint32_t index) const
    {
        return clip ? clip->overlapDuration(forest, index) : nodeDuration(forest.node(index));
    }

    // A span with no time inside the window, or a point outside it; either is left out with its subtree.
    bool outside(uint32_t index) const
    {
        if (!clip)
            return false;
        if (!clip->overlaps(forest, index))
            return true;
        const Metric& node = forest.node(index);
        return isSpanKind(kindOf(node)) && nodeDuration(node) != 0 && clip->overlapDuration(forest, index) == 0;
    }

    bool leftTruncated(uint32_t index) const
    {
        return clip && forest.getNodeStartTime(index, forest.node(index)) < clip->start;
    }

    bool rightTruncated(uint32_t index) const { return clip && nodeEndTime(forest, index) > clip->end; }
};

}
