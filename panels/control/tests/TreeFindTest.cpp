// The find over a bound tree's rows: names from the scripts' callback or the friendly names of functions, kept in
// the nodes, matched without regard to case in row order; callbacks that fail, rebind or release.
#include "panels/control/tests/TreeControlFixture.h"

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/RunList.h"
#include "telemetry/queries/QueryTrees.h"

#include <gmock/gmock.h>

#include <memory>

namespace panels::control::testing {
namespace {

// functionTree(run): "root" over the functions "pkg.worker" and "pkg.caller".
int functionTree(lua_State* L)
{
    // The guard stays in scope until the return, so the run is held while the forest is built on
    // its database and while the tree is pushed.
    const telemetry::RunGuard guard(uint32_t(luaL_checkinteger(L, 1)), true);
    telemetry::TelemetryDataBase& database = *guard.run()->database;
    auto forest = std::make_unique<telemetry::AggregateMetricForest>(database);
    const uint32_t root = forest->openSpan(0, internString(database.strings, "root"), false);
    forest->closeSpan(8000);
    for (const char* name : {"pkg.worker", "pkg.caller"}) {
        const uint32_t index = forest->newNode(internString(database.strings, name), telemetry::MetricKind::Span);
        forest->appendChildNode(root, forest->node(root), index, forest->node(index));
        forest->node(index).isZQFunction = true;
    }
    // The forest is moved away here, so the nodes and their isZQFunction marks have to be complete
    // before this call.
    telemetry::pushQueryTree(L, *guard.run(), std::move(forest));
    return 1;
}

// Each test starts from a freshly opened capture whose id is the Lua global RUN, and takes its
// trees from bound(). A new tree matters because nodes keep the names of an earlier find, which
// would hide what a later callback returns.
class TreeFind : public TreeControlTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since L starts as null and the lines below need a state.
        TreeControlTest::SetUp();
        Run("RUN = " + std::to_string(OpenCapture(treeFixtureStream())));
        lua_register(L, "functionTree", functionTree);
        // The helpers are globals because each Run is a chunk of its own, and locals would end
        // with it. found() joins the results from index 0 to count - 1 into one string, so a
        // single check covers names, number and order; a count of 0 gives ''.
        Run(R"(
          -- A fresh tree bound with every row, closed: the find walks closed rows too.
          function bound(tree)
            local control = newTree('Name')
            tree = tree or TelemetryRun.queryCallTreeForFrame(RUN, 1, 1, false, false, false)
            tree:bindTree(control, true, false, false, true, false)
            return tree, control
          end
          function found(tree, count)
            local names = {}
            for i = 0, count - 1 do
              names[#names + 1] = tree:getNode(tree:getFindResult(i):GetNumericID()).functionName
            end
            return table.concat(names, ' ')
          end
        )");
    }
};

TEST_F(TreeFind, RowsMatchTheirNamesWithoutRegardToCaseInRowOrder)
{
    // The three finds share one tree, so the counter can show the caching: the first asks once for
    // each of the 11 named nodes (the two calls of "same" are one node), the others add nothing,
    // and the total stays 11. The last find, 'xyz', leaves an empty result list, so index 0 is
    // already beyond it.
    Run(R"(
      local tree = bound()
      local asked = 0
      local function failing() asked = asked + 1 error('no text') end
      local cases = {
        -- A failing callback leaves the raw names to match.
        {'E', failing, 'Outer deep inside same Beta zeta'},
        -- Names are kept in the nodes: the callback is not asked again.
        {'IN', failing, 'tiny inside'},
        {'xyz', failing, ''},
      }
      for i, case in ipairs(cases) do
        local text, callback, names = unpack(case)
        local count = tree:updateFindResults(text, callback)
        check(found(tree, count), names, 'case ' .. i)
      end
      check(asked, 11, 'callbacks asked')
      check(tree:getFindResult(-1), nil, 'before the results')
      check(tree:getFindResult(0), nil, 'beyond the results')

      -- Texts are matched as they stand: pattern characters are plain.
      tree = bound()
      local count = tree:updateFindResults('E [%(', function(node) return node.functionName .. ' [%(' end)
      check(found(tree, count), 'inside same', 'pattern characters')
    )");
}

TEST_F(TreeFind, TheCallbackNamesSpansAndFunctionsGoByTheirFriendlyNames)
{
    // Only "same" has a count of 2, so '/2' picks out just "same/2". The find for 'zeta' then
    // replaces that result, which is why result 0 is the "zeta" row after unbinding. In the
    // function tree 'pkg' finds nothing because the friendly names lack that prefix.
    Run(R"(
      local tree, control = bound()
      local given = {}
      local count = tree:updateFindResults('/2', function(node, id, name)
        check(tree:getNode(id).functionName, node.functionName, 'the node table of the id')
        given[node.functionName] = name
        if node.functionName == 'zeta' then return 7 end
        return node.functionName .. '/' .. node.count
      end)
      check(found(tree, count), 'same', 'the names the callback gave')
      check(given['pkg.Ant'], 'Ant', 'the display name given')
      check(tree:updateFindResults('zeta', error), 1, 'a number from the callback leaves the raw name')
      tree:unbindTree()
      check(tree:getNode(tree:getFindResult(0):GetNumericID()).functionName, 'zeta', 'results outlive the binding')
      check(tree:updateFindResults('zeta', error), 0, 'nothing bound, nothing found')

      local functions = bound(functionTree(RUN))
      local asked = 0
      local function ask() asked = asked + 1 end
      check(functions:updateFindResults('pkg', ask), 0, 'functions match their friendly names')
      check(functions:updateFindResults('WORK', ask), 1, 'worker')
      check(asked, 0, 'the callback never asked for functions')
    )");
}

TEST_F(TreeFind, ACallbackThatRebindsOrReleasesEndsTheFind)
{
    // Unbinding and rebinding still return a count, 0, but a released tree returns no value at
    // all; select('#', ...) tells the two apart, as it would give 1 for a returned 0. The closing
    // collection runs while the first two trees are no longer referenced.
    Run(R"(
      local tree = bound()
      check(tree:updateFindResults('e', function() tree:unbindTree() end), 0, 'unbound')
      check(tree:getFindResult(0), nil, 'no result of the removed rows')
      tree = bound()
      check(tree:updateFindResults('e', function() tree:bindTree(newTree('Name'), true, false, false, true, false) end),
            0, 'bound to another control')
      tree = bound()
      check(select('#', tree:updateFindResults('e', function() tree:release() end)), 0, 'released')
      collectgarbage()
    )");
}

}
}
