// The value and marker nodes of a range of frames that belong to each row of the session statistics.
#include "telemetry/database/SessionStatistics.h"

#include "telemetry/database/AggregateForestWalk.h"
#include "telemetry/database/FrameRangeWalk.h"
#include "telemetry/database/TelemetryDataBase.h"

namespace telemetry {

namespace {

// Point nodes go to the row their rule names; spans are descended into, children within the clip.
void collectNode(TelemetryDataBase& database, SessionStatisticsRows& rows, uint32_t top, const FrameTimeRange* clip)
{
    const MetricForest& forest = database.forest;
    walkPreorder(
        forest, top,
        [&](uint32_t index) {
            const Metric& node = forest.node(index);
            if (isSpanKind(kindOf(node)))
                return true;
            const uint32_t name = nameIdOf(node);
            if (name == 0)
                return false;
            const std::optional<MetricRuleResult> rule = database.sessionStatisticsStore.lookup(name);
            if (rule && rule->value >= 1 && uint32_t(rule->value) <= rows.size())
                rows[size_t(rule->value) - 1].push_back(index);
            return false;
        },
        [&](uint32_t child) { return !clip || clip->overlaps(forest, child); });
}

}

std::optional<SessionStatisticsRows> collectSessionStatistics(TelemetryDataBase& database, int32_t first,
                                                              int32_t last)
{
    const std::optional<FrameRangeWalk> walk = findFrameRange(database, first, last);
    if (!walk)
        return std::nullopt;
    SessionStatisticsRows rows(database.sessionStatisticsStore.valueCount());
    forEachTopLevelInRange(database.forest, *walk, [&](uint32_t index, const FrameTimeRange* clip) {
        collectNode(database, rows, index, clip);
    });
    return rows;
}

}
