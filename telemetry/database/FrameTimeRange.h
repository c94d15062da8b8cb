// A stretch of stream time [start, end) and how the run forest's nodes fall into it.
#pragma once

#include "telemetry/database/MetricForest.h"
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/NumberConversions.h"

#include <algorithm>
#include <cstdint>

namespace telemetry {

// A span's decoded duration; point nodes last no time.
inline uint64_t nodeDuration(const Metric& node)
{
    return isSpanKind(kindOf(node)) ? decodeDuration(node.durationOrValue) : 0;
}

inline uint64_t nodeEndTime(const MetricForest& forest, uint32_t index)
{
    const Metric& node = forest.node(index);
    // Saturating keeps a very long span's end at the largest time instead of wrapping to a time
    // before its start.
    return saturatingAdd(forest.getNodeStartTime(index, node), nodeDuration(node));
}

struct FrameTimeRange {
    uint64_t start;
    uint64_t end;  // exclusive

    bool overlaps(const MetricForest& forest, uint32_t index) const
    {
        // The test at start is inclusive so that a point node lying exactly there counts. For
        // [100, 200) a point at 100 is in and one at 200 is out; a span ending at 100 also passes,
        // with an overlap of 0.
        return nodeEndTime(forest, index) >= start && forest.getNodeStartTime(index, forest.node(index)) < end;
    }

    uint64_t overlapDuration(const MetricForest& forest, uint32_t index) const
    {
        const uint64_t nodeStart = forest.getNodeStartTime(index, forest.node(index));
        const uint64_t nodeEnd = nodeEndTime(forest, index);
        // Without this return the unsigned subtraction would wrap: a node from 50 to 80 against
        // [100, 200) would give 80 - 100. A node from 50 to 150 gives 150 - 100 = 50.
        if (nodeEnd < start || nodeStart >= end)
            return 0;
        return std::min(nodeEnd, end) - std::max(nodeStart, start);
    }

    uint64_t clippedStart(const MetricForest& forest, uint32_t index) const
    {
        return std::max(start, forest.getNodeStartTime(index, forest.node(index)));
    }
};

}
