// TelemetryRun's sampler and memory-allocation queries and their capture twins.
#include "telemetry/database/FrameRangeAggregation.h"
#include "telemetry/database/NumberConversions.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"
#include "telemetry/queries/QueryArguments.h"
#include "telemetry/queries/QueryTrees.h"
#include "telemetry/queries/QuerySamplesLogging.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptValues.h"
#include "telemetry/queries/TelemetryRunFunctions.h"
#include "telemetry/queries/WholeRunCatchUp.h"

#include "kernel/Tessivar.h"

#include <fstream>

namespace telemetry::runlibrary {

namespace {

constexpr bool shared = false;

// A tree query's arguments: what to aggregate and what to make of it.
struct TreeArguments {
    AggregationRequest request;
    SampleTreeForm form;
};

// The sampler tree's first, last, filter, inverted and withCallers from `argument` on.
TreeArguments samplerArguments(lua_State* L, TelemetryDataBase& database, int argument)
{
    const int32_t first = checkFrameArg(L, argument);
    const int32_t last = checkFrameArg(L, argument + 1);
    TreeArguments arguments{readSamplerFilter(L, argument + 2, database, first, last), {}};
    arguments.form.inverted = checkBooleanArg(L, argument + 3);
    arguments.form.withCallers = checkBooleanArg(L, argument + 4);
    return arguments;
}

// The allocation tree's first, last, filter, inverted, invertedObjects, filterGCedObjects and
// deallocations from `argument` on.
TreeArguments memoryArguments(lua_State* L, TelemetryDataBase& database, int argument)
{
    const int32_t first = checkFrameArg(L, argument);
    const int32_t last = checkFrameArg(L, argument + 1);
    TreeArguments arguments{readSamplerFilter(L, argument + 2, database, first, last), {}};
    SampleTreeForm& form = arguments.form;
    form.inverted = checkBooleanArg(L, argument + 3);
    form.withCallers = true;
    form.memoryMode = true;
    form.invertedObjects = checkBooleanArg(L, argument + 4);
    const bool liveObjects = checkBooleanArg(L, argument + 5);
    const bool deallocations = checkBooleanArg(L, argument + 6);
    form.mode = deallocations ? AllocationMode::deallocations
                : liveObjects ? AllocationMode::liveObjects
                              : AllocationMode::allocations;
    return arguments;
}

// The tree for the run `guard` holds: aggregated under the run's lock, then finished on the query's
// own forest with the lock released and the run kept open, so that a writer waits for the aggregation
// only. The lock is held again on return.
std::unique_ptr<AggregateMetricForest> queryTree(ScriptRunGuard& guard, AggregationContext& context,
                                                 const TreeArguments& arguments)
{
    std::unique_ptr<AggregateMetricForest> forest = aggregateSampleTree(
        context, *context.database, arguments.request, arguments.form.memoryMode, arguments.form.mode);
    const RunLockPause pause = guard.pauseRun();
    return finishSampleTree(std::move(forest), arguments.form);
}

// As withRun, body(guard, run) for the tree queries, which let go of the run's lock for a while.
template <typename Body>
int withTreeRun(lua_State* L, Body body)
{
    ScriptRunGuard guard(L, shared);
    if (!guard.run())
        return pushNoRun(L);
    return body(guard, *guard.run());
}

// True when the filter table at `argument` names a metric or a time window, which the whole-run tree
// does not serve.
bool filtersSamples(lua_State* L, int argument)
{
    if (!lua_istable(L, argument))
        return false;
    lua_getfield(L, argument, "filterMetric");
    lua_getfield(L, argument, "endTime");
    const bool filters = lua_type(L, -2) == LUA_TSTRING || !lua_isnil(L, -1);
    lua_pop(L, 2);
    return filters;
}

// A sampler query from the first frame without a filter extends the run's whole-run tree: that is done
// first, a block of frames per hold of the run's lock, so that a first query over a long run keeps the
// writer waiting for one block only. Arguments that are not plain numbers are left to the query.
void catchUpWholeRun(lua_State* L, int argument)
{
    if (lua_type(L, 1) != LUA_TNUMBER || lua_type(L, argument) != LUA_TNUMBER
        || lua_type(L, argument + 1) != LUA_TNUMBER || checkFrameArg(L, argument) != 0 || filtersSamples(L, argument + 2))
        return;
    refuseNestedLock(L);
    catchUpWholeRunSamples(processRunList(), checkRunId(L), checkFrameArg(L, argument + 1));
}

// The translator's results leave the script stack with it, before the query pushes its own.
void exportWhenLogging(AggregateMetricForest& tree)
{
    if (!isQuerySamplesLoggingEnabled())
        return;
    if (const std::unique_ptr<FriendlyNameTranslatorImpl> translator = FriendlyNameTranslatorImpl::create())
        tree.exportCSV("QuerySamples", *translator);
}

void pushIntervals(lua_State* L, const IntervalState& intervals)
{
    const double average =
        intervals.coveredTime == 0 ? 0.0 : double(intervals.integratedSum) / double(intervals.coveredTime) + 0.5;
    lua_createtable(L, 0, 3);
    setTableUnsignedField(L, "medianInterval", intervals.currentInterval);
    setTableUnsignedField(L, "maxInterval", intervals.largestInterval);
    setTableUnsignedField(L, "averageInterval", saturatingUnsigned<uint32_t>(average));
}

}

int querySamplesForFrame(lua_State* L)
{
    catchUpWholeRun(L, 2);
    return withTreeRun(L, [L](ScriptRunGuard& guard, Run& run) {
        AggregationContext context(*run.database);
        std::unique_ptr<AggregateMetricForest> tree =
            queryTree(guard, context, samplerArguments(L, *run.database, 2));
        if (!tree)
            return 0;
        exportWhenLogging(*tree);
        pushQueryTree(L, run, std::move(tree));
        pushIntervals(L, context.intervals);
        return 2;
    });
}

int captureSamplesForFrame(lua_State* L)
{
    catchUpWholeRun(L, 3);
    return withTreeRun(L, [L](ScriptRunGuard& guard, Run& run) {
        std::ofstream out = openCaptureArg(L, 2);
        AggregationContext context(*run.database);
        const std::unique_ptr<AggregateMetricForest> tree =
            queryTree(guard, context, samplerArguments(L, *run.database, 3));
        if (out && tree) {
            const IntervalState& intervals = context.intervals;
            out << "----- QuerySamplesForFrame ------\n{cumulativeAverageInterval=" << intervals.integratedSum
                << ", cumulativeIntervalTime=" << intervals.coveredTime << ", maxInterval=" << intervals.largestInterval
                << ", medianInterval=" << intervals.currentInterval << "}\n";
            tree->dump(out, "\n", true, false);
        }
        lua_pushboolean(L, out && tree);
        return 1;
    });
}

int queryMemorySamplesForFrame(lua_State* L)
{
    return withTreeRun(L, [L](ScriptRunGuard& guard, Run& run) {
        AggregationContext context(*run.database);
        std::unique_ptr<AggregateMetricForest> tree = queryTree(guard, context, memoryArguments(L, *run.database, 2));
        if (!tree)
            return 0;
        pushQueryTree(L, run, std::move(tree));
        return 1;
    });
}

int captureMemorySamplesForFrame(lua_State* L)
{
    return withTreeRun(L, [L](ScriptRunGuard& guard, Run& run) {
        std::ofstream out = openCaptureArg(L, 2);
        AggregationContext context(*run.database);
        const std::unique_ptr<AggregateMetricForest> tree =
            queryTree(guard, context, memoryArguments(L, *run.database, 3));
        if (out && tree) {
            out << "----- QueryMemorySamplesForFrame ------\n";
            tree->dump(out, "\n", true, true);
        }
        lua_pushboolean(L, out && tree);
        return 1;
    });
}

}
