// The value and marker nodes of a range of frames that belong to each row of the session statistics.
#include "telemetry/database/SessionStatistics.h"

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/FrameRangeWalk.h"
#include "telemetry/database/TelemetryDataBase.h"

namespace telemetry {

namespace {

// Point nodes go to the row their rule names; spans are descended into, children within the clip.
void collectNode(TelemetryDataBase& database, SessionStatisticsRows& rows, uint32_t top, const FrameTimeRange* clip)
{
    const MetricForest& forest = database.forest;
    std::vector<uint32_t> pending{top};
    std::vector<uint32_t> children;
    while (!pending.empty()) {
        const uint32_t index = pending.back();
        pending.pop_back();
        const Metric& node = forest.node(index);
        if (isSpanKind(kindOf(node))) {
            children.clear();
            forEachChild(forest, index, [&](uint32_t child) {
                if (!clip || clip->overlaps(forest, child))
                    children.push_back(child);
            });
            pending.insert(pending.end(), children.rbegin(), children.rend());
            continue;
        }
        const uint32_t name = nameIdOf(node);
        if (name == 0)
            continue;
        const std::optional<MetricRuleResult> rule = database.sessionStatisticsStore.lookup(name);
        if (rule && rule->value >= 1 && uint32_t(rule->value) <= rows.size())
            rows[size_t(rule->value) - 1].push_back(index);
    }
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
