// TelemetryRun's traces and searches: a string metric's values, the find functions and the frames with 3D commands.
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/FindTextMatcher.h"
#include "telemetry/queries/FrameSearches.h"
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"
#include "telemetry/queries/QueryArguments.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptValues.h"
#include "telemetry/queries/TelemetryRunFunctions.h"
#include "telemetry/queries/TextSearch.h"
#include "telemetry/queries/TraceCollection.h"

#include "quelt3d/commands/Command3D.h"

#include "kernel/Tessivar.h"

#include <algorithm>
#include <string_view>

namespace telemetry::runlibrary {

namespace {

// Answers script questions about where something occurs in a run: the values of a string metric,
// the frames that hold 3D commands, and the next frame matching a text, a metric or missing
// samples. Each function enters through withRun, reads its arguments from index 2 on, hands the
// search to the database side and pushes the result. Metric names go in as interned string ids,
// and frames go back counted from one.
constexpr bool shared = false;

// The explicit length keeps a name with embedded zero bytes whole; the searches then work with the
// id instead of the text.
uint32_t checkNameArg(lua_State* L, int argument, TelemetryDataBase& database)
{
    size_t length = 0;
    const char* name = luaL_checklstring(L, argument, &length);
    return internString(database.strings, std::string_view(name, length));
}

// Frames count from zero in the database and from one in scripts, so frame 0 is pushed as 1 and a
// search result of -1 becomes 0. Widening before the addition keeps the largest 32-bit frame from
// overflowing.
void pushFrame(lua_State* L, int32_t frame)
{
    lua_pushnumber(L, lua_Number(int64_t(frame) + 1));
}

// A null command or a time of zero or less yields 0, so that a negative time cannot turn into a
// huge unsigned one.
uint64_t commandTime(const TelemetryDataBase& database, uint32_t n)
{
    const quelt3d::commands::Command3D* command = database.threeDCommands.at(n);
    return command && command->time > 0 ? uint64_t(command->time) : 0;
}

// The translator's results leave the script stack with it, before the result is pushed.
std::optional<SearchHit> searchText(TelemetryDataBase& database, int32_t frame, bool backwards, bool verbose,
                                    std::string_view text)
{
    FindTextMatcher& matcher = findTextMatcherOf(database);
    // The matcher is obtained by reference from the database, so the pattern has to be set anew
    // before each search.
    matcher.setPattern(text);
    const std::unique_ptr<FriendlyNameTranslatorImpl> translator = FriendlyNameTranslatorImpl::create();
    return findFrameContainingText(database, matcher, frame, backwards, verbose, translator.get());
}

}

int queryTracesForFrame(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        TelemetryDataBase& database = *run.database;
        const uint32_t name = checkNameArg(L, 2, database);
        const int32_t first = checkFrameArg(L, 3);
        const int32_t last = checkFrameArg(L, 4);
        const std::optional<std::vector<TraceEntry>> traces = collectTraces(database, name, first, last);
        // Without a trace list the script gets no value at all; an empty list still gives it an
        // empty table.
        if (!traces)
            return 0;
        // The size is only a preallocation hint in the int range, so capping it drops no entries.
        lua_createtable(L, int(std::min<size_t>(traces->size(), INT32_MAX)), 0);
        int entries = 0;
        for (const TraceEntry& trace : *traces) {
            lua_createtable(L, 0, 2);
            setTableStringField(L, "trace", database.strings.getStringOrEmpty(trace.stringId));
            setTableUInt64Field(L, "timestamp", trace.time);
            // Stores the entry and pops it, which brings the outer table back to the top; the
            // increment comes first, so the array starts at 1.
            lua_rawseti(L, -2, ++entries);
        }
        return 1;
    });
}

// The memory limit never stops 3D recording here, so the third result is always false.
int getFirstAndLastFrameWith3dData(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const TelemetryDataBase& database = *run.database;
        const uint32_t commands = database.threeDCommands.size();
        // Index 0 is not used as a command here: with a size of 5 the first command is 1 and the
        // last is 4, and a size of 1 means there are none.
        if (commands <= 1)
            return 0;
        pushFrame(L, database.getFrameAtTime(commandTime(database, 1)));
        pushFrame(L, database.getFrameAtTime(commandTime(database, commands - 1)));
        lua_pushboolean(L, false);
        return 3;
    });
}

int findNextFrameContainingString(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const int32_t frame = checkFrameArg(L, 2);
        const bool backwards = checkBooleanArg(L, 3);
        const bool verbose = checkBooleanArg(L, 4);
        size_t length = 0;
        const char* text = luaL_checklstring(L, 5, &length);
        // The view points into the script's own string, which stays valid because argument 5
        // remains on the stack during the search.
        const std::optional<SearchHit> hit =
            searchText(*run.database, frame, backwards, verbose, std::string_view(text, length));
        // A miss returns no values here, whereas the metric and missing-sample searches return the
        // number 0.
        if (!hit)
            return 0;
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, lua_Number(int64_t(hit->frame) + 1));
        lua_setfield(L, -2, "frameNumber");
        setTableStringField(L, "panel", searchPanelName(hit->panel));
        return 1;
    });
}

int findNextFrameContainingMetric(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const int32_t frame = checkFrameArg(L, 2);
        const uint32_t name = checkNameArg(L, 3, *run.database);
        pushFrame(L, findFrameContainingMetric(*run.database, frame, name));
        return 1;
    });
}

// 0 when no frame qualifies, as for the metric search.
int findNextFrameWithMissingSamples(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        pushFrame(L, findFrameWithMissingSamples(*run.database, checkFrameArg(L, 2)));
        return 1;
    });
}

}
