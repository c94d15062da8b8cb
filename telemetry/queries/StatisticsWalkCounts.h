// Counts of the forest nodes that the query walks visit on this thread, for tests of the caches.
#pragma once

#include <cstdint>

namespace telemetry {

struct StatisticsWalkCounts {
    uint64_t statisticsNodes = 0;  // by accumulateNode
    uint64_t valueNodes = 0;       // by collectValueNodes
    uint64_t callTreeTopLevelNodes = 0;  // top-level nodes the call-tree copy walks
    uint64_t traceTopLevelNodes = 0;     // top-level nodes the trace collection walks
};

inline StatisticsWalkCounts& statisticsWalkCounts()
{
    thread_local StatisticsWalkCounts counts;
    return counts;
}

}
