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

#include "kernel/Tessivar.h"

#include <fstream>

namespace telemetry::runlibrary {

namespace {

constexpr bool shared = false;

// The sampler tree of first, last, filter, inverted and withCallers from `argument` on.
std::unique_ptr<AggregateMetricForest> samplerTree(lua_State* L, AggregationContext& context, int argument)
{
    TelemetryDataBase& database = *context.database;
    const int32_t first = checkFrameArg(L, argument);
    const int32_t last = checkFrameArg(L, argument + 1);
    const AggregationRequest request = readSamplerFilter(L, argument + 2, database, first, last);
    const bool inverted = checkBooleanArg(L, argument + 3);
    const bool withCallers = checkBooleanArg(L, argument + 4);
    return aggregateSamplesForFrames(context, database, request, inverted, withCallers, false, false,
                                     AllocationMode::allocations);
}

// The allocation tree of first, last, filter, inverted, invertedObjects, filterGCedObjects and
// deallocations from `argument` on.
std::unique_ptr<AggregateMetricForest> memoryTree(lua_State* L, TelemetryDataBase& database, int argument)
{
    const int32_t first = checkFrameArg(L, argument);
    const int32_t last = checkFrameArg(L, argument + 1);
    const AggregationRequest request = readSamplerFilter(L, argument + 2, database, first, last);
    const bool inverted = checkBooleanArg(L, argument + 3);
    const bool invertedObjects = checkBooleanArg(L, argument + 4);
    const bool liveObjects = checkBooleanArg(L, argument + 5);
    const bool deallocations = checkBooleanArg(L, argument + 6);
    const AllocationMode mode = deallocations ? AllocationMode::deallocations
                                : liveObjects ? AllocationMode::liveObjects
                                              : AllocationMode::allocations;
    AggregationContext context(database);
    return aggregateSamplesForFrames(context, database, request, inverted, true, true, invertedObjects, mode);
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
    return withRun(L, shared, [L](Run& run) {
        AggregationContext context(*run.database);
        std::unique_ptr<AggregateMetricForest> tree = samplerTree(L, context, 2);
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
    return withRun(L, shared, [L](Run& run) {
        std::ofstream out = openCaptureArg(L, 2);
        AggregationContext context(*run.database);
        const std::unique_ptr<AggregateMetricForest> tree = samplerTree(L, context, 3);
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
    return withRun(L, shared, [L](Run& run) {
        std::unique_ptr<AggregateMetricForest> tree = memoryTree(L, *run.database, 2);
        if (!tree)
            return 0;
        pushQueryTree(L, run, std::move(tree));
        return 1;
    });
}

int captureMemorySamplesForFrame(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        std::ofstream out = openCaptureArg(L, 2);
        const std::unique_ptr<AggregateMetricForest> tree = memoryTree(L, *run.database, 3);
        if (out && tree) {
            out << "----- QueryMemorySamplesForFrame ------\n";
            tree->dump(out, "\n", true, true);
        }
        lua_pushboolean(L, out && tree);
        return 1;
    });
}

}
