// TelemetryRun's statistics queries and their capture twins: frame statistics, aggregates and session statistics.
#include "telemetry/database/SessionStatistics.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/QueryArguments.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptStatistics.h"
#include "telemetry/queries/ScriptValues.h"
#include "telemetry/queries/StatisticsTables.h"
#include "telemetry/queries/TelemetryRunFunctions.h"

#include "kernel/Tessivar.h"

#include <fstream>

namespace telemetry::runlibrary {

namespace {

// Serves frame, aggregate and session statistics, either as script tables or as text in a capture
// file. A query and its capture twin obtain their data from the same collecting function and
// differ in arguments and output. Queries take the run and the first frame, let the last frame
// default to the first, and return nil when there is nothing to report. Captures take the file
// second, require both frames, and return a boolean.
constexpr bool shared = false;

int pushCaptured(lua_State* L, bool written)
{
    lua_pushboolean(L, written);
    return 1;
}

// Writes a validity line, then one braced block per row. Within a block each node's dump is
// followed by the frame it starts in.
void writeSessionStatistics(std::ostream& out, TelemetryDataBase& database, const SessionStatisticsRows& rows)
{
    MetricForest& forest = database.forest;
    out << "{isDataValid=" << (forest.dataValid ? 1 : 0) << "}\n";
    for (const std::vector<uint32_t>& row : rows) {
        out << "{\n";
        for (const uint32_t node : row) {
            // Starts again at zero for each node, so no count carries over from one dump to the
            // next.
            uint32_t counter = 0;
            forest.dumpNode(out, "\t", node, counter, "\n", true, false);
            // The frame is looked up from the node's start time and written counted from one:
            // database frame 0 appears as 1.
            out << "\t{frameNumber= "
                << int64_t(database.getFrameAtTime(forest.getNodeStartTime(node, forest.node(node)))) + 1 << "}\n";
        }
        out << "}\n";
    }
}

}

int queryFrameStatistics(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const int32_t first = checkFrameArg(L, 2);
        // Leaving out the last frame asks for a single frame, as the range then starts and ends at
        // `first`.
        const int32_t last = optFrameArg(L, 3, first);
        const ValueSummary memory = optSummaryArg(L, 4);
        const ValueSummary gpu = optSummaryArg(L, 5);
        const FrameStatisticsRecord record = scriptFrameStatistics(*run.database, first, last, memory, gpu, false);
        if (!record)
            return pushNil(L);
        // Only the memory summary selects the table form: peak memory gives the form with the
        // other part, whatever the GPU summary is.
        pushFrameStatisticsTable(L, *record,
                                 memory == ValueSummary::peak ? StatisticsTableForm::rangeWithOther
                                                              : StatisticsTableForm::range);
        return 1;
    });
}

int queryAggregateFrameStatistics(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const int32_t first = checkFrameArg(L, 2);
        const FrameStatisticsRecord record =
            scriptAggregateFrameStatistics(*run.database, first, optFrameArg(L, 3, first));
        if (!record)
            return pushNil(L);
        pushFrameStatisticsTable(L, *record, StatisticsTableForm::aggregate);
        return 1;
    });
}

int querySessionStatistics(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const int32_t first = checkFrameArg(L, 2);
        const std::optional<SessionStatisticsRows> rows =
            collectSessionStatistics(*run.database, first, optFrameArg(L, 3, first));
        // An absent result becomes nil, while a present but empty set of rows still goes on to the
        // table.
        if (!rows)
            return pushNil(L);
        pushSessionStatisticsTable(L, *run.database, *rows);
        return 1;
    });
}

int captureFrameStatistics(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        // The file is opened before the statistics are collected, and its state is tested only
        // afterwards, together with the record.
        std::ofstream out = openCaptureArg(L, 2);
        const int32_t first = checkFrameArg(L, 3);
        const int32_t last = checkFrameArg(L, 4);
        const ValueSummary memory = checkSummaryArg(L, 5);
        const ValueSummary gpu = checkSummaryArg(L, 6);
        const FrameStatisticsRecord record = scriptFrameStatistics(*run.database, first, last, memory, gpu, false);
        // Either failure gives the script the same false, so it cannot tell an unopened file from
        // missing statistics.
        if (!out || !record)
            return pushCaptured(L, false);
        record->writeText(out, false);
        // True says that the file opened and a record existed; the stream's state after writing is
        // not part of the answer.
        return pushCaptured(L, true);
    });
}

int captureAggregateFrameStatistics(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        std::ofstream out = openCaptureArg(L, 2);
        const int32_t first = checkFrameArg(L, 3);
        const int32_t last = checkFrameArg(L, 4);
        const FrameStatisticsRecord record = scriptAggregateFrameStatistics(*run.database, first, last);
        // Without a record the function leaves before writeText, so nothing is written to the
        // opened file.
        if (!out || !record)
            return pushCaptured(L, false);
        record->writeText(out, false);
        return pushCaptured(L, true);
    });
}

int captureSessionStatistics(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        std::ofstream out = openCaptureArg(L, 2);
        const int32_t first = checkFrameArg(L, 3);
        const int32_t last = checkFrameArg(L, 4);
        const std::optional<SessionStatisticsRows> rows = collectSessionStatistics(*run.database, first, last);
        // Rows that are present but empty count as success: the file then holds only the validity
        // line.
        if (!out || !rows)
            return pushCaptured(L, false);
        writeSessionStatistics(out, *run.database, *rows);
        return pushCaptured(L, true);
    });
}

}
