// Counts of the forest nodes that the statistics walks visit on this thread, for tests of the caches.
#pragma once

#include <cstdint>

namespace telemetry {

struct StatisticsWalkCounts {
    uint64_t statisticsNodes = 0;  // by accumulateNode
    uint64_t valueNodes = 0;       // by collectValueNodes
};

inline StatisticsWalkCounts& statisticsWalkCounts()
{
    thread_local StatisticsWalkCounts counts;
    return counts;
}

}
