// The per-thread counts of nodes visited by the statistics walks.
#include "telemetry/queries/StatisticsWalkCounts.h"

namespace telemetry {

StatisticsWalkCounts& statisticsWalkCounts()
{
    thread_local StatisticsWalkCounts counts;
    return counts;
}

}
