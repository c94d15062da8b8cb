// Ordering a bound toolkit tree: the comparators under each sort column, direction and method, and the sort
// methods following the columns the user drags, against a model of the header.
#include "panels/control/SortMethodMoves.h"
#include "panels/control/tests/TreeControlFixture.h"
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace panels::control::testing {
namespace {

// These tests sort a bound tree through its header and compare the displayed rows with expected
// orders. The fixture opens a capture with category rules, binds one tree to a four-column control
// and leaves tree, control, header and the helpers as Lua globals for the later chunks. sortBy()
// sets column and direction, sorts, and returns the rows as text with children in brackets. A sort
// starts from the order the last one left, so the sequence of calls within a test matters wherever
// keys are equal. The plain test at the end needs no script state: it checks moveSortMethod
// against a list of columns moved by hand.
class TreeSorting : public TreeControlTest {
protected:
    void SetUp() override
    {
        TreeControlTest::SetUp();
        // The rules are pasted in as Lua source, as the second argument of the call. The space
        // before TelemetryRun is needed, or the run's id would run into the name and the chunk
        // would not parse.
        Run("RUN = " + std::to_string(OpenCapture(treeFixtureStream())) + " TelemetryRun.setCategoryTable(RUN, " +
            fixtureCategoryRules + ")");
        // T is the metatable from the registry and supplies the sort method constants, listed in
        // the order of the columns. The widths of 100 let the drag test aim by x: 50 is in the
        // first title, 350 in the fourth. row() searches depth first and returns the first row of
        // that name; sortBy() takes a column's position, which GetColumnAt turns into its
        // identifier.
        Run(R"(
          T = debug.getregistry()['optimize.VirtualizedTree']
          tree = TelemetryRun.queryCallTreeForFrame(RUN, 1, 1, false, false, false)
          control, header = newTree('Name', 'Count', 'Self', 'Total')
          for column = 1, 4 do control:SetColumnWidth(column, 100) end
          tree:bindTree(control, true, false, true, true, false)
          tree:setColumnSortMethods({T.kFunctionSort, T.kInvocationCountSort, T.kSelfTimeSort, T.kTotalTimeSort})
          function row(name, rows)
            for _, r in ipairs(rows or control:GetTopLevelRows()) do
              if tree:getNode(r:GetNumericID()).functionName == name then return r end
              local below = r:HasChild() and row(name, r:GetChildRowsInDisplayedOrder())
              if below then return below end
            end
          end
          function sortBy(column, ascending)
            header:SetSortColumn(header:GetColumnAt(column))
            header:SetSortDirection(ascending)
            control:SortTree()
            return shape(tree, control)
          end
        )");
    }
};

TEST_F(TreeSorting, ComparisonsFollowTheSortColumnItsDirectionAndItsMethod)
{
    // The cases run in sequence on one tree. An empty method list keeps the methods already set,
    // and the third case shows stability: "zeta Beta pkg.Ant alpha" is the order the second case
    // left. In the fourth, "Beta" of category 3 is placed with its parent, category 1, so it
    // follows "alpha" and "Ant" by name. The last two repeat that order because no comparison
    // applies. compareRows gives 1 when its first row belongs before the second under the current
    // direction, so "same" (2 calls) against "tiny" (1) is 1 descending and -1 ascending.
    Run(R"(
      local cases = {
        -- Display names without regard to case ("pkg.Ant" shows as "Ant").
        {{}, 1, true, 'alpha pkg.Ant Beta Outer[load[inside] mid[deep] same tiny] zeta'},
        {{}, 1, false, 'zeta Outer[tiny same mid[deep] load[inside]] Beta pkg.Ant alpha'},
        -- Equal totals keep the order they had.
        {{}, 4, true, 'zeta Beta pkg.Ant alpha Outer[same tiny load[inside] mid[deep]]'},
        -- Higher categories first, names without one last; within a category by display name.
        {{T.kFunctionCategorySort}, 1, true, 'zeta alpha pkg.Ant Beta Outer[load[inside] mid[deep] same tiny]'},
        -- A sort column beyond the methods, or an unknown method, leaves every order as it was.
        {{T.kFunctionCategorySort}, 2, false, 'zeta alpha pkg.Ant Beta Outer[load[inside] mid[deep] same tiny]'},
        {{42}, 1, false, 'zeta alpha pkg.Ant Beta Outer[load[inside] mid[deep] same tiny]'},
      }
      for i, case in ipairs(cases) do
        local methods, column, ascending, rows = unpack(case)
        if #methods > 0 then tree:setColumnSortMethods(methods) end
        check(sortBy(column, ascending), rows, 'case ' .. i)
      end

      tree:setColumnSortMethods({T.kFunctionSort, T.kInvocationCountSort})
      sortBy(2, false)
      local same, tiny, mid = row('same'), row('tiny'), row('mid')
      check(tree:compareRows(same, tiny), 1, 'the higher count first when descending')
      check(tree:compareRows(tiny, same), -1, 'the lower count after')
      check(tree:compareRows(tiny, mid), 0, 'equal counts')
      sortBy(2, true)
      check(tree:compareRows(same, tiny), -1, 'the higher count after when ascending')
      sortBy(1, true)
      check(tree:compareTopLevelRows(0, 1), 1, 'top-level rows in name order')
      check(tree:compareTopLevelRows(1, 0), -1, 'the other way')
      check(tree:compareTopLevelRows(0, 99), -1, 'a row that is not there')
      check(tree:compareRows(same, same), 0, 'a row with itself')

      local unbound = TelemetryRun.queryCallTreeForFrame(RUN, 1, 1, false, false, false)
      check(unbound:compareRows(same, tiny), -1, 'a tree bound to nothing')
      tree:unbindTree()
      check(tree:compareRows(same, tiny), -1, 'an unbound tree')
    )");
}

// Names sorted before the program could translate them sort by their display names once it can.
TEST_F(TreeSorting, NamesSortAgainWhenTheirFriendlyNamesArrive)
{
    telemetry::clearFriendlyNameScriptState();
    // Without a script state the raw name counts, so "pkg.Ant" sorts under p, between "Outer" and
    // "zeta".
    EXPECT_EQ(Eval("sortBy(1, true)"), "alpha Beta Outer[load[inside] mid[deep] same tiny] pkg.Ant zeta");
    telemetry::setFriendlyNameScriptState(L);
    // The same bound tree now sorts it as "Ant", right after "alpha"; had the earlier raw name
    // been kept for good, the order would not change.
    EXPECT_EQ(Eval("sortBy(1, true)"), "alpha pkg.Ant Beta Outer[load[inside] mid[deep] same tiny] zeta");
}

// The header moves its columns by title drags; each column keeps the method it was given, so that sorting by any
// column orders the rows as a stable sort by that column's key does.
TEST_F(TreeSorting, DraggedColumnsCarryTheirSortMethods)
{
    // keyOf is filled before any drag and indexed by identifier, so a key stays with its column
    // wherever the column goes. stableSorted() is an insertion sort that steps back only past
    // strictly greater keys, which keeps equal rows in their order; its input is read before
    // SortTree, as the expected result depends on the order before the sort. No direction is set
    // here, so the ascending model relies on the header's initial one. The titles go from Name
    // Count Self Total to Count Self Name Total, then Total Count Self Name, then Total Self Name
    // Count.
    Run(R"(
      local keyOf = {}  -- by column identifier
      local function display(node) return (node.functionName:gsub('^pkg%.', '')):lower() end
      keyOf[header:GetColumnAt(1)] = display
      keyOf[header:GetColumnAt(2)] = function(node) return node.count end
      keyOf[header:GetColumnAt(3)] = function(node) return node.ownTime end
      keyOf[header:GetColumnAt(4)] = function(node) return node.cumulativeTime end
      local function names(rows)
        local list = {}
        for i, r in ipairs(rows) do list[i] = tree:getNode(r:GetNumericID()).functionName end
        return table.concat(list, ' ')
      end
      local function stableSorted(rows, key)
        local sorted = {}
        for _, r in ipairs(rows) do
          local at = #sorted + 1
          while at > 1 and key(tree:getNode(r:GetNumericID())) < key(tree:getNode(sorted[at - 1]:GetNumericID())) do
            at = at - 1
          end
          table.insert(sorted, at, r)
        end
        return sorted
      end
      local function checkEveryColumn(what)
        for position = 1, 4 do
          local column = header:GetColumnAt(position)
          local lists = {control:GetTopLevelRows(), row('Outer'):GetChildRowsInDisplayedOrder()}
          header:SetSortColumn(column)
          control:SortTree()
          check(names(control:GetTopLevelRows()), names(stableSorted(lists[1], keyOf[column])),
                what .. ', top level by column at ' .. position)
          check(names(row('Outer'):GetChildRowsInDisplayedOrder()), names(stableSorted(lists[2], keyOf[column])),
                what .. ', Outer by column at ' .. position)
        end
      end
      local function drag(from, to)
        check(Driver.press(header, from, 10), true, 'press')
        Driver.move(header, to, 10)
        Driver.release(header, to, 10)
      end
      checkEveryColumn('at first')
      drag(50, 260)   -- the first title to insertion position 3: it lands third
      check(header:GetColumnName(header:GetColumnAt(3)), 'Name', 'the header moved the first column')
      checkEveryColumn('moved right')
      drag(350, 10)   -- the last title to the front
      checkEveryColumn('moved left')
      drag(150, 395)  -- the second title ("Count") after the last (-1)
      check(header:GetColumnName(header:GetColumnAt(4)), 'Count', 'the header moved the second column last')
      checkEveryColumn('moved to the end')
      drag(250, 260)  -- dropped where it was
      checkEveryColumn('dropped in place')
    )");
}

// Every move the toolkit can report, against the header's own column order.
TEST(SortMethodMoves, FollowTheHeadersColumnOrder)
{
    constexpr int32_t count = 4;
    // Both ranges run past the valid values on either side, so that moves which must leave the
    // methods alone are tried too.
    for (int32_t from = -1; from <= count; ++from) {
        for (int32_t to = -2; to <= count + 1; ++to) {
            std::vector<int32_t> columns{10, 20, 30, 40};
            // A target is a gap counted before the move: from and from + 1 are the gaps on either
            // side of the column itself, so neither moves it. A target of -1 means after the last
            // column, which changes nothing for the last one.
            const bool moves = from >= 0 && from < count && to >= -1 && to <= count && to != from && to != from + 1 &&
                               !(to == -1 && from == count - 1);
            if (moves) {
                const int32_t column = columns[size_t(from)];
                columns.erase(columns.begin() + from);
                // Once the column is erased, gaps to its right shift down by one. From 0 to 3
                // inserts at index 2 and gives 20 30 10 40; from 1 to -1 inserts at 3 and gives 10
                // 30 40 20; from 3 to 0 needs no shift and gives 40 10 20 30.
                columns.insert(columns.begin() + (to == -1 ? count - 1 : to > from ? to - 1 : to), column);
            }
            // The methods start with the same values as the columns, so after the move equal lists
            // mean that each column kept its method.
            std::vector<int32_t> methods{10, 20, 30, 40};
            moveSortMethod(methods, from, to);
            EXPECT_EQ(methods, columns) << "from " << from << " to " << to;
        }
    }
}

}
}
