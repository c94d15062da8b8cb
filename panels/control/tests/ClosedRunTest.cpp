// A tree whose run closes while bound: drawing reads nothing freed, the sort keeps the order where it needs the run,
// the find and node tables raise, and release and collection go cleanly.
#include "panels/control/tests/TreeControlFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace panels::control::testing {
namespace {

class ClosedRun : public TreeControlTest {};

// Two trees of one run differ in what they did before the close: sorted had its control sorted by
// name and so has its sort keys, while tree was given its sort methods but no sort after them.
TEST_F(ClosedRun, ATreeIsDrawnSortedSearchedAndReleasedAfterItsRunCloses)
{
    const uint32_t run = OpenCapture(treeFixtureStream());
    // The draw callback catches its own errors and uses each message as a table key, so many
    // failing cells with the same message leave one entry. The variables are global because the
    // later chunks read them.
    Run("RUN = " + std::to_string(run) + R"(
      T = debug.getregistry()['optimize.VirtualizedTree']
      control, header = newTree('Name', 'Total')
      tree = TelemetryRun.queryCallTreeForFrame(RUN, 1, 1, false, false, false)
      tree:bindTree(control, true, false, true, true, false)
      tree:setColumnSortMethods({T.kFunctionSort, T.kTotalTimeSort})
      sorted = TelemetryRun.queryCallTreeForFrame(RUN, 1, 1, false, false, false)
      sortedControl, sortedHeader = newTree('Name')
      sorted:bindTree(sortedControl, true, false, true, true, false)
      sorted:setColumnSortMethods({T.kFunctionSort})
      sortedControl:SortTree()
      drawErrors = {}
      control:BindQelOperation('mctDrawCell', function(context, row, column, rect)
        local ok, message = pcall(tree.getNode, tree, row:GetNumericID())
        if not ok then drawErrors[message] = true end
      end)
      function ids(control)
        local list = {}
        for i, row in ipairs(control:GetTopLevelRows()) do list[i] = row:GetNumericID() end
        return table.concat(list, ' ')
      end
      rowIds = ids(control)
      sortedFirst = sortedControl:GetRow(0):GetNumericID()
    )");
    // The close falls between two chunks, with both controls still bound and their trees still
    // held by the script.
    CloseRun(run);
    // TMPDIR has to be set, since a std::string cannot be made from the null that getenv otherwise
    // gives.
    const std::string picture = std::string(std::getenv("TMPDIR")) + "/closed.png";
    // Grabbing a picture forces a draw, which runs the cell callback against the closed run.
    Run("check(Driver.grab('" + picture + "', control), true, 'drawn')");
    // Without keys the rows of tree must keep their order, while flipping the direction of sorted
    // must change its first row, which works only from names kept since before the close. Child
    // lists still answer because they come from the forest alone. Releasing and then collecting
    // runs the clean-up with the run already gone.
    Run(R"(
      local messages = {}
      for message in pairs(drawErrors) do table.insert(messages, message) end
      check(#messages, 1, 'one kind of draw error')
      check(messages[1]:match("the tree's run was closed") ~= nil, true, messages[1])

      control:SortTree()
      check(ids(control), rowIds, 'sorted by name without its run')
      sortedHeader:SetSortDirection(false)
      sortedControl:SortTree()
      check(sortedControl:GetRow(0):GetNumericID() ~= sortedFirst, true, 'names made before the close still sort')

      local ok, message = pcall(tree.updateFindResults, tree, 'e', print)
      check(ok, false, 'the find raises')
      check(message:match("the tree's run was closed") ~= nil, true, message)
      check(#tree:getChildrenOfNode(tree:getRootNodeId()) > 0, true, 'the forest is still read')
      tree:unbindTree()
      tree:release()
      sorted:release()
      collectgarbage()
    )");
}

}
}
