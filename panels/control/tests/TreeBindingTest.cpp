// Binding tree objects to a toolkit tree: which rows a fixture capture's trees give under each option, the value
// child left out, regrouped trees, node-less controls and released objects.
#include "panels/control/tests/TreeControlFixture.h"

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/RunList.h"
#include "telemetry/queries/QueryTrees.h"

#include <gmock/gmock.h>

#include <memory>

namespace panels::control::testing {
namespace {

using telemetry::AggregateMetricForest;
using telemetry::MetricKind;

// regroupedTree(run): a tree regrouped by name whose group "pkg.caller" holds nothing of its own and is also
// "pkg.worker"'s caller; both names are functions'.
int regroupedTree(lua_State* L)
{
    // Held until the function returns, so the run cannot close while its database is read and the
    // forest is handed over.
    const telemetry::RunGuard guard(uint32_t(luaL_checkinteger(L, 1)), true);
    telemetry::TelemetryDataBase& database = *guard.run()->database;
    auto forest = std::make_unique<AggregateMetricForest>(database);
    // Appends a node under the parent and returns its index, so that calls can be nested to build
    // a caller below its worker.
    const auto node = [&](uint32_t parent, const char* name, uint64_t own, uint64_t total) {
        const uint32_t index = forest->newNode(internString(database.strings, name), MetricKind::Span);
        forest->appendChildNode(parent, forest->node(parent), index, forest->node(index));
        telemetry::AggregateMetric& made = forest->node(index);
        made.ownTime = own;
        made.cumulativeTime = total;
        made.count = 1;
        made.isZQFunction = true;
        return index;
    };
    // The root's 8000 is the sum of the totals of its two groups, 5000 and 3000.
    const uint32_t root = forest->openSpan(0, internString(database.strings, "root"), false);
    forest->closeSpan(8000);
    // With no time of its own this group gets no top-level row, even when small items are shown.
    // The same name below pkg.worker, also with 0 of its own, does get one: the expected rows are
    // pkg.worker[pkg.caller].
    node(root, "pkg.caller", 0, 5000);
    node(node(root, "pkg.worker", 3000, 3000), "pkg.caller", 0, 3000);
    // Marks the forest as regrouped.
    forest->invertedObjects = true;
    // The forest now belongs to the script object left on the stack, which is the one value
    // returned.
    telemetry::pushQueryTree(L, *guard.run(), std::move(forest));
    return 1;
}

// Inside this namespace the name means this fixture, not the binding class of panels::control.
class TreeBinding : public TreeControlTest {
protected:
    void SetUp() override
    {
        // Comes first because it makes the script state and the helpers that the lines below use.
        TreeControlTest::SetUp();
        // The id is kept as text because it is spliced into Lua chunks.
        run_ = std::to_string(OpenCapture(treeFixtureStream()));
        lua_register(L, "regroupedTree", regroupedTree);
        Run("RUN = " + run_ + " TelemetryRun.setCategoryTable(RUN, " + fixtureCategoryRules + ")");
    }

    std::string run_;
};

// Each case binds a fresh control: the query, bindTree's flags (small items, by total, open all, root) and the
// rows that result.
TEST_F(TreeBinding, RowsFollowTheSmallItemRulesAndLeaveOutTheValueChild)
{
    // A row that is left out takes its children along: by own time deep would stay with 1150 us,
    // but it goes with mid, which has 1649 - 1150 = 499. By total, mid (1649), deep (1150), load
    // (800) and inside (600) stay, while tiny (10) and same (8) go. The two spans named same, 4 us
    // each, share one row in the merged tree. Without open all, rows with children are closed and
    // marked "+", except a shown root, which is open. A query that starts with userdata is a
    // ready-made tree.
    Run(R"(
      local merged = {RUN, 1, 1, false, false, false}
      local sequence = {RUN, 1, 1, false, false, true}
      local cases = {
        {merged, {true, false, true, false}, true,
         'Outer[mid[deep] tiny load[inside] same] pkg.Ant alpha Beta zeta'},
        -- mid has 499 us of its own: out by its own time, in by its total.
        {merged, {false, false, true, false}, true, 'Outer'},
        {merged, {false, true, true, false}, true, 'Outer[mid[deep] load[inside]]'},
        {merged, {false, true, false, false}, true, 'Outer+[mid+[deep] load+[inside]]'},
        {merged, {false, true, false, true}, true, 'root[Outer+[mid+[deep] load+[inside]]]'},
        -- Value nodes show whatever their time; the value of a span with value does not.
        {sequence, {false, true, true, false}, true,
         '.tlm.version .enter Outer[mid[deep] load[inside] .player.mouse.down]'},
        -- Two frames in sequence give the root alone.
        {{RUN, 1, 2, false, false, true}, {true, true, true, false}, false, ''},
        {{RUN, 1, 2, false, false, true}, {true, true, false, true}, true, 'root'},
        {{regroupedTree(RUN)}, {true, true, true, false}, true, 'pkg.worker[pkg.caller]'},
      }
      for i, case in ipairs(cases) do
        local query, flags, made, rows = unpack(case)
        local tree = type(query[1]) == 'userdata' and query[1] or TelemetryRun.queryCallTreeForFrame(unpack(query))
        local control = newTree('Name')
        check(tree:bindTree(control, flags[1], flags[2], flags[3], true, flags[4]), made, 'case ' .. i .. ' made')
        check(shape(tree, control), rows, 'case ' .. i .. ' rows')
      end
    )");
}

// The span load carries the value 7 and has one real child, inside. In sequence the value is
// reported on the node and must not appear among its children; in the merged tree there is no
// value, and the list must not lose inside in its place.
TEST_F(TreeBinding, ChildListsLeaveOutOnlyARealValueChild)
{
    Run(R"(
      local function children(tree, id)
        local names = {}
        for _, child in ipairs(tree:getChildrenOfNode(id)) do table.insert(names, tree:getNode(child).functionName) end
        return table.concat(names, ' ')
      end
      local function find(tree, id, name)
        for _, child in ipairs(tree:getChildrenOfNode(id)) do
          if tree:getNode(child).functionName == name then return child end
        end
      end
      for _, sequence in ipairs{false, true} do
        local tree = TelemetryRun.queryCallTreeForFrame(RUN, 1, 1, false, false, sequence)
        local outer = find(tree, tree:getRootNodeId(), 'Outer')
        local load = find(tree, outer, 'load')
        check(children(tree, load), 'inside', 'children of load, sequence ' .. tostring(sequence))
        check(tree:getNode(load).value, sequence and 7 or nil, 'value of load')
        check(#tree:getChildrenOfNode(find(tree, load, 'inside')), 0, 'children of a leaf')
      end
    )");
}

TEST_F(TreeBinding, ArgumentsAreCheckedAndAReleasedTreeAnswersNothing)
{
    // The variables are global because each later call compiles a chunk of its own.
    Run("tree = TelemetryRun.queryCallTreeForFrame(RUN, 1, 1, false, false, false) control = newTree('Name')");
    // Called as methods, the object is not counted: installSort is argument #5 and showRootNode #6.
    EXPECT_THAT(Error("tree:bindTree(control, true, true, true)"), ::testing::HasSubstr("bad argument #5"));
    // The optional flag is as strict as the others: 1 is refused, not taken for true.
    EXPECT_THAT(Error("tree:bindTree(control, true, true, true, true, 1)"), ::testing::HasSubstr("bad argument #6"));
    // A plain table is no control at all and fails at the user data check, while the static text
    // on the next line passes that check and fails at the cast.
    EXPECT_THAT(Error("tree:bindTree({}, true, true, true, true)"), ::testing::HasSubstr("Bad user data"));
    EXPECT_THAT(Error("tree:bindTree(qc.NewStaticText(), true, true, true, true)"),
                ::testing::HasSubstr("Invalid type conversion."));
    EXPECT_THAT(Error("tree:setColumnSortMethods(1)"), ::testing::HasSubstr("table expected"));
    // Ids are checked at both ends: 0 names no node, and 1e9 lies far beyond this small forest.
    EXPECT_THAT(Error("tree:getNode(0)"), ::testing::HasSubstr("no such node"));
    EXPECT_THAT(Error("tree:getChildrenOfNode(1e9)"), ::testing::HasSubstr("no such node"));
    // A released control is still valid user data, only without a node, so binding answers false
    // and raises nothing.
    Run("gone = qc.NewMultiColumnTree() gone:Release()");
    EXPECT_EQ(Eval("tree:bindTree(gone, true, true, true, true)"), "false");

    // Releasing the tree frees its binding, which must take its rows out of a control that lives
    // on.
    Run("tree:bindTree(control, true, true, true, true) tree:release()");
    EXPECT_EQ(Eval("control:CountRows(true)"), "0");
    // Counting with select tells no value from nil: getFindResult(0) on a live tree without
    // results returns one nil and would count 1. Calls that return nothing on a live tree too are
    // here to show that they do not raise.
    for (const char* call : {"bindTree(control, true, true, true, true)", "unbindTree()", "setColumnSortMethods({1})",
                             "getNode(1)", "getRootNode()", "getRootNodeId()", "getChildrenOfNode(1)", "getStats()",
                             "compareTopLevelRows(0, 1)", "updateFindResults('a', print)", "getFindResult(0)"})
        EXPECT_EQ(Eval(std::string("select('#', tree:") + call + ")"), "0") << call;
    // A second release and the collection of a released object must both pass without an error.
    Run("tree:release() collectgarbage()");
}

}
}
