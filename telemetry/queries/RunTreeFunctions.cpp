// TelemetryRun's call-tree and redrawn-region queries and their capture twins.
#include "telemetry/database/RedrawnRegions.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/CallTreeCopy.h"
#include "telemetry/queries/QueryArguments.h"
#include "telemetry/queries/QueryTrees.h"
#include "telemetry/queries/RunAccess.h"
#include "telemetry/queries/ScriptValues.h"
#include "telemetry/queries/TelemetryRunFunctions.h"

#include "kernel/Tessivar.h"

#include <fstream>

namespace telemetry::runlibrary {

namespace {

// Builds call trees and redrawn-region trees for a frame range and hands them to the script or
// dumps them to a file. Each query shares its argument reader and tree builder with its capture
// twin, whose arguments start one place later because the file comes second. A queried tree moves
// into the script value made by pushQueryTree, while a captured tree is destroyed when the
// function returns.
constexpr bool shared = false;

// first, last, inverted, withCallers and sequence from `argument` on; hide after them, optional unless required.
struct CallTreeArguments {
    int32_t first;
    int32_t last;
    CallTreeOptions options;
};

CallTreeArguments readCallTreeArguments(lua_State* L, int argument, bool hideRequired)
{
    CallTreeArguments read;
    read.first = checkFrameArg(L, argument);
    read.last = checkFrameArg(L, argument + 1);
    read.options.inverted = checkBooleanArg(L, argument + 2);
    read.options.withCallers = checkBooleanArg(L, argument + 3);
    read.options.sequence = checkBooleanArg(L, argument + 4);
    // The hide flag is the sixth argument from `argument` on: index 7 for the query, which may
    // leave it out, and index 8 for the capture, which may not.
    read.options.hideDetailedMetrics =
        hideRequired ? checkBooleanArg(L, argument + 5) : optBooleanArg(L, argument + 5);
    return read;
}

std::optional<RenderPassForests> redrawnRegions(lua_State* L, TelemetryDataBase& database, int argument)
{
    const int32_t first = checkFrameArg(L, argument);
    const int32_t last = checkFrameArg(L, argument + 1);
    // A call without a numeric third argument ends in a script error before anything is built; the
    // value itself does not affect the result.
    luaL_checknumber(L, argument + 2);
    // Made afresh for each call, so no state carries over from one query to the next.
    RedrawnRegionsState state;
    return buildRedrawnRegionsTree(state, database, first, last);
}

}

int queryCallTreeForFrame(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        const CallTreeArguments read = readCallTreeArguments(L, 2, false);
        std::unique_ptr<AggregateMetricForest> tree = copyCallTree(*run.database, read.first, read.last, read.options);
        if (!tree)
            return 0;
        // Has to be read before the tree is moved into pushQueryTree, because `tree` is null
        // afterwards.
        const bool incomplete = tree->incompleteData;
        pushQueryTree(L, run, std::move(tree));
        lua_pushboolean(L, incomplete);
        return 2;
    });
}

int captureCallTreeForFrame(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        std::ofstream out = openCaptureArg(L, 2);
        const CallTreeArguments read = readCallTreeArguments(L, 3, true);
        // The shared reader uses 3 to 8, so 9 is the first free index. Counts are shown when it is
        // missing or nil, and the boolean check applies only to a value that was given.
        const bool showCounts = lua_isnoneornil(L, 9) || checkBooleanArg(L, 9);
        const std::unique_ptr<AggregateMetricForest> tree =
            copyCallTree(*run.database, read.first, read.last, read.options);
        if (out && tree)
            tree->dump(out, "\n", showCounts, false);
        // True needs both an open file and a tree; the dump is skipped in the other cases.
        lua_pushboolean(L, out && tree);
        return 1;
    });
}

int queryRedrawnRegionsForFrame(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        std::optional<RenderPassForests> passes = redrawnRegions(L, *run.database, 2);
        // Nil stands for no result, as opposed to the empty table that an empty list of passes
        // gives.
        if (!passes)
            return pushNil(L);
        // Only a size hint, capped to fit int; the loop still adds each pass.
        lua_createtable(L, int(std::min<size_t>(passes->size(), INT32_MAX)), 0);
        int entries = 0;
        for (std::unique_ptr<AggregateMetricForest>& pass : *passes) {
            // Ownership of the pass leaves the list, which keeps a null pointer in its place. The
            // pushed value is then popped into the array.
            pushQueryTree(L, run, std::move(pass));
            lua_rawseti(L, -2, ++entries);
        }
        return 1;
    });
}

int captureRedrawnRegionsForFrame(lua_State* L)
{
    return withRun(L, shared, [L](Run& run) {
        std::ofstream out = openCaptureArg(L, 2);
        const std::optional<RenderPassForests> passes = redrawnRegions(L, *run.database, 3);
        // The passes go into the same file one after another, in list order.
        if (out && passes)
            for (const std::unique_ptr<AggregateMetricForest>& pass : *passes)
                pass->dump(out, "\n", true, false);
        // An empty list of passes still counts as success, although nothing is written.
        lua_pushboolean(L, out && passes);
        return 1;
    });
}

}
