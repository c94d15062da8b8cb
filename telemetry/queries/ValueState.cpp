// Value states at frames: two cached states, checkpoints made in order, and the walk that records values.
#include "telemetry/queries/ValueState.h"

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/FrameRangeWalk.h"
#include "telemetry/queries/QueryTrace.h"
#include "telemetry/queries/StatisticsWalkCounts.h"

#include <algorithm>
#include <sstream>

namespace telemetry {

namespace {

using CachedState = ValueStateCheckpoints::CachedState;

// The state that serves a request for `frame`: the first when the frame is at or after its frame,
// else the second when the frame is at or after the second's or the second is the older one.
CachedState& chosenState(ValueStateCheckpoints& cache, int32_t frame)
{
    CachedState& first = cache.cachedStates[0];
    CachedState& second = cache.cachedStates[1];
    if (frame >= first.frame)
        return first;
    return frame >= second.frame || first.frame >= second.frame ? second : first;
}

void traceImpossibleValue(TelemetryDataBase& database, double value, uint32_t nameId)
{
    if (!isQueryTraceEnabled())
        return;
    std::ostringstream line;
    line << "We received an impossible value of " << value << " for the memory metric "
         << database.strings.getStringOrEmpty(nameId);
    writeQueryTraceLine(line.str());
}

void collectPoint(TelemetryDataBase& database, const Metric& node, uint32_t nameId, ValueStateMap& state,
                  NameRules& rules)
{
    const MetricKind kind = kindOf(node);
    const ValueCell cell = storedValue(database.forest, node);
    if (rules.isMemoryMetric(nameId) || isChosenMetric(database.drawCallMetricId, nameId)) {
        if (kind == MetricKind::Integer)
            state[nameId] = uint64_t(int64_t(cell.read<int32_t>()));
        else if (kind == MetricKind::Double)
            traceImpossibleValue(database, cell.read<double>(), nameId);
    } else if (rules.isGPUMetric(nameId)) {
        if (kind == MetricKind::Integer)
            state[nameId] = uint64_t(int64_t(cell.read<int32_t>()));
        else if (kind == MetricKind::Double)
            state[nameId] = saturatingUnsigned<uint64_t>(cell.read<double>());
    } else if (kind == MetricKind::Double && isChosenMetric(database.cpuUsageMetricId, nameId)) {
        state[nameId] = cpuUsageUnits(cell.read<double>());
    }
}

}

ValueStateMap* valueStateAtFrame(TelemetryDataBase& database, int32_t frame)
{
    NameRules rules(database);
    return valueStateAtFrame(database, frame, rules);
}

ValueStateMap* valueStateAtFrame(TelemetryDataBase& database, int32_t frame, NameRules& rules)
{
    if (frame < 0)
        return nullptr;
    ValueStateCheckpoints& cache = database.valueStateCheckpoints;
    CachedState& cached = chosenState(cache, frame);
    if (cached.frame == frame && cached.state)
        return cached.state.get();
    int64_t reached = cached.frame;
    if (reached < 0 || frame < reached || !cached.state) {
        cached.state = std::make_unique<ValueStateMap>();
        reached = 0;
    }
    ValueStateMap& state = *cached.state;
    std::vector<ValueStateMap>& checkpoints = cache.checkpoints;
    const int64_t interval = valueStateCheckpointInterval;
    const int64_t nearest = std::min<int64_t>(frame / interval - 1, int64_t(checkpoints.size()) - 1);
    if (nearest >= 0 && reached < (nearest + 1) * interval) {
        for (const auto& [nameId, value] : checkpoints[size_t(nearest)])
            state[nameId] = value;
        reached = (nearest + 1) * interval;
    }
    // Checkpoints are made for frames the run has; a later frame is walked to from the last of them.
    const int64_t frames = database.getFrameCount();
    for (int64_t next = (int64_t(checkpoints.size()) + 1) * interval; frame >= next && next < frames;
         next = (int64_t(checkpoints.size()) + 1) * interval) {
        walkValueNodes(database, int32_t(reached), int32_t(next), state, rules);
        checkpoints.push_back(state);
        reached = next;
    }
    if (reached < frame)
        walkValueNodes(database, int32_t(reached), frame, state, rules);
    cached.frame = frame;
    return &state;
}

// The frames from `from` up to `to`, `to` itself left out.
void walkValueNodes(TelemetryDataBase& database, int32_t from, int32_t to, ValueStateMap& state, NameRules& rules)
{
    const std::optional<FrameRangeWalk> walk = findFrameRange(database, from, to - 1);
    if (!walk)
        return;
    forEachTopLevelPosition(database.forest, *walk, [&](uint32_t index, const FrameTimeRange* clip) {
        collectValueNodes(index, database, clip, state, rules);
    });
}

// A span's values are those of its children; the value of a span with a value is not a metric of its own.
void collectValueNodes(uint32_t index, TelemetryDataBase& database, const TimeWindow* window, ValueStateMap& state,
                       NameRules& rules)
{
    ++statisticsWalkCounts().valueNodes;
    const MetricForest& forest = database.forest;
    const Metric& node = forest.node(index);
    const MetricKind kind = kindOf(node);
    if (!isSpanKind(kind))
        return collectPoint(database, node, nameIdOf(node), state, rules);
    const uint32_t valueChild = kind == MetricKind::SpanWithValue ? firstChild(forest, index) : 0;
    forEachChild(forest, index, [&](uint32_t child) {
        if (child != valueChild && (!window || window->overlaps(forest, child)))
            collectValueNodes(child, database, window, state, rules);
    });
}

}
