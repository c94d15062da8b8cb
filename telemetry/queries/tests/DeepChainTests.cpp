// Every query of a run whose spans nest 8,000 deep returns or raises a script error.
#include "panels/VirtualizedTree.h"
#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/queries/NodePushers.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"
#include "telemetry/queries/tests/support/TimedFeed.h"

#include <gtest/gtest.h>

namespace telemetry::testing {
namespace {

// Nesting this deep makes the four plain call-tree conversions in the script below raise, while
// the other queries still return. A smaller value could change the list of failing calls the test
// expects.
constexpr int depth = 8000;

// nodeTable(tree): the node table of a tree object's root with all its children.
int nodeTable(lua_State* L)
{
    // Raises a script error for a wrong first argument, so the pointer is only used when the
    // argument is a tree object.
    AggregateMetricForest* forest = panels::checkVirtualizedTree(L, 1);
    // Both flags are true, so children are pushed too, short ones included. The conversion
    // therefore has to follow the chain downwards instead of stopping at the root.
    pushAggregateNode(L, forest->getTopLevelNode(0), *forest, true, true);
    return 1;
}

class DeepChain : public ScriptLibraries {};

TEST_F(DeepChain, EveryQueryReturnsOrRaisesAScriptError)
{
    const uint32_t id = addRun([](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
        TimedFeed feed(builder, database);
        // The explicit length 2 keeps the zero byte that ends the name. Building the string from
        // the bare literal would stop before it.
        feed.methodNames(std::string("f\0", 2));
        feed.enter(0);
        feed.sample(50, {1});
        // Spans are fed innermost first, in the order they end. Level 7999 runs from 8099 to 22001
        // and level 0 from 100 to 30000, so each later span encloses the one before it. Odd levels
        // carry the name that the '.zq' category rule matches, so categorised and uncategorised
        // spans alternate down the chain.
        for (int level = depth - 1; level >= 0; --level)
            feed.span(level % 2 ? ".zq.deep" : "deep.call", 100 + uint64_t(level), 30000 - uint64_t(level));
        feed.text(".trace", "end");
        // Both frame starts lie after the outermost span's end at 30000, so the whole chain falls
        // before the first of them.
        feed.startFrame(40000);
        feed.startFrame(50000);
    });
    lua_register(L, "nodeTable", nodeTable);
    const std::string run = idText(id);
    const std::string path = writeFile("deep.txt", std::string());
    // Twelve listed calls, six trees, one tree capture, two sample trees and two region calls make
    // 23. Calls 13 to 16 are the trees whose first flag is false. An expected error adds just the
    // call's index to the outcomes, while another error adds its message too and so breaks the
    // comparison. The loop variables are fresh in each round, so the stored functions keep their
    // own tree and flag.
    expectResults("local run, path = " + run + ", '" + path + "'\n"
                  "TelemetryRun.setCategoryTable(run, {{prefix = '.zq', value = 8}})\n"
                  "TelemetryRun.setSessionStatsTable(run, {{prefix = '.trace', value = 1}})\n"
                  "local calls = {\n"
                  "  function() return TelemetryRun.queryFrameStatistics(run, 1) end,\n"
                  "  function() return TelemetryRun.queryAggregateFrameStatistics(run, 1) end,\n"
                  "  function() return TelemetryRun.querySessionStatistics(run, 1) end,\n"
                  "  function() return TelemetryRun.queryTracesForFrame(run, '.trace', 1, 1) end,\n"
                  "  function() return TelemetryRun.findNextFrameContainingString(run, 1, false, false, 'absent') end,\n"
                  "  function() return TelemetryRun.findNextFrameContainingString(run, 2, true, false, 'absent') end,\n"
                  "  function() return TelemetryRun.findNextFrameContainingMetric(run, 1, 'absent') end,\n"
                  "  function() return TelemetryRun.findNextFrameWithMissingSamples(run, 1) end,\n"
                  "  function() return TelemetryRun.captureFrameStatistics(run, path, 1, 1, 'peak', 'current') end,\n"
                  "  function() return TelemetryRun.captureSessionStatistics(run, path, 1, 1) end,\n"
                  "  function() return TelemetryRun.captureSamplesForFrame(run, path, 1, 1, nil, true, true) end,\n"
                  "  function() return TelemetryRun.captureMemorySamplesForFrame(run, path, 1, 1, nil, true, false, false, false) end,\n"
                  "}\n"
                  "for _, tree in ipairs({{false, false, false}, {false, false, false, true}, {false, false, true},\n"
                  "                       {false, false, true, true}, {true, false, false}, {true, true, false}}) do\n"
                  "  table.insert(calls, function() return nodeTable(TelemetryRun.queryCallTreeForFrame(run, 1, 1, unpack(tree))) end)\n"
                  "end\n"
                  "table.insert(calls, function() return TelemetryRun.captureCallTreeForFrame(run, path, 1, 1, false, false, false, true) end)\n"
                  "for _, inverted in ipairs({false, true}) do\n"
                  "  table.insert(calls, function() return nodeTable(TelemetryRun.querySamplesForFrame(run, 1, 1, nil, inverted, true)) end)\n"
                  "end\n"
                  "table.insert(calls, function() return TelemetryRun.queryRedrawnRegionsForFrame(run, 1, 1, 0) end)\n"
                  "table.insert(calls, function() return TelemetryRun.captureRedrawnRegionsForFrame(run, path, 1, 1, 0) end)\n"
                  "local outcomes = {}\n"
                  "for i, call in ipairs(calls) do\n"
                  "  local ok, message = pcall(call)\n"
                  "  if not ok then\n"
                  "    table.insert(outcomes, i .. (tostring(message):find('tree too deep for its node tables') and '' or tostring(message)))\n"
                  "  end\n"
                  "end\n"
                  "return #calls, table.concat(outcomes, '; ')",
                  {"23", "13; 14; 15; 16"});
}

}
}
