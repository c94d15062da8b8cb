// The tree's script functions as the toolkit calls them: sorting, cell sort data, drops over rows, the functions'
// hold on the script state, and rows and trees going while scripts still hold them.
#include "qellua/tests/TreeFixture.h"

#include "toolkit/qelui/datatransfer/DataTransfer.h"

#include <string>

namespace qellua_tests {

namespace {

namespace datatransfer = qelui::datatransfer;

// Scripts bind functions to a tree, the toolkit calls them back during a sort, a selection or a
// drop, and the tests read what happened through Eval. The tests start from the same six rows: b,
// C, a at the top level and z, x, y below C. That order is sorted in neither direction, so a sort
// that did nothing can be told from one that worked. The C++ member tree and the script global
// tree name the same control only until a test replaces or drops the global.
class TreeCallbacksTest : public TreeTest {
protected:
    void SetUp() override
    {
        // The base makes the tree and defines fill and ids, so it has to run before this script.
        // byId uses Lua's own string comparison, which puts the capital C before a and b.
        TreeTest::SetUp();
        Run("header = qc.NewMultiColumnTreeHeaderRow(tree) name = header:AppendColumn('Name') "
            "header:SetSortColumn(name) fill{'b', {'C', 'z', 'x', 'y'}, 'a'} "
            "function byId(a, b) return a:GetID() < b:GetID() end");
    }

    // The rows in display order.
    std::string Order()
    {
        // Top-level rows come first, then C's children after the bar, so both levels are checked
        // at once: unsorted rows give "b C a|z x y". C is looked up by id because sorting moves
        // it.
        return Eval("ids(tree:GetTopLevelRows()) .. '|' .. ids(tree:GetRowById('C'):GetChildRowsInDisplayedOrder())");
    }
};

// One sort: setup is script that binds a function, ascending is the header's direction, and order
// is the text expected from Order().
struct SortCase {
    const char* name;
    const char* setup;
    bool ascending;
    const char* order;
};

}

TEST_F(TreeCallbacksTest, SortingOrders)
{
    // Functions that raise or answer nothing leave the insertion order "b C a|z x y". In the first
    // cell text case the table {} counts as "", before "42" and "c", which gives a b C; below C,
    // 1, "2" and "3" give x y z. In the raising cell text case the other rows must still be
    // sorted, since an abandoned sort would leave b first.
    const SortCase cases[] = {
        {"comparator ascending", "tree:BindQelOperation(tree.mctRowSortingFunction, byId)", true, "C a b|x y z"},
        // The function compares ascending; the tree gives it (b, a) under a descending header.
        {"comparator descending", "tree:BindQelOperation(tree.mctRowSortingFunction, byId)", false, "b a C|z y x"},
        {"comparator given the sort column",
         "tree:BindQelOperation(tree.mctRowSortingFunction, function(a, b, column) "
         "  assert(column == name) return byId(a, b) end)",
         true, "C a b|x y z"},
        {"raising comparator", "tree:BindQelOperation(tree.mctRowSortingFunction, function() error('no') end)", true,
         "b C a|z x y"},
        {"comparator answering nothing", "tree:BindQelOperation(tree.mctRowSortingFunction, function() end)", true,
         "b C a|z x y"},
        // Cell sort data compares without regard to case; numbers sort by their text, other values as "".
        {"cell text ascending",
         "tree:BindQelOperation(tree.mctCellSortDataFunction, function(row, column) "
         "  assert(column == 1) return ({b = 42, C = 'c', a = {}, z = '3', x = 1, y = '2'})[row:GetID()] end)",
         true, "a b C|x y z"},
        {"cell text descending",
         "tree:BindQelOperation(tree.mctCellSortDataFunction, function(row) return row:GetID() end)", false,
         "C b a|z y x"},
        {"raising cell text",
         "tree:BindQelOperation(tree.mctCellSortDataFunction, function(row) "
         "  if row:GetID() == 'a' then error('no') end return row:GetID() end)",
         true, "a b C|x y z"},
        {"sorting function", "tree:SetRowSortingFunction(byId)", true, "C a b|x y z"},
        // Not reversed: the function alone decides.
        {"sorting function, descending header", "tree:SetRowSortingFunction(byId)", false, "C a b|x y z"},
        {"sorting function answering 1", "tree:SetRowSortingFunction(function() return 1 end)", true, "b C a|z x y"},
    };
    for (const SortCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new tree for each case keeps a function bound by one case out of the next. The C++
        // member tree still points to the tree from SetUp, so this test has to work through the
        // script global alone.
        Run("tree = qc.NewMultiColumnTree() header = qc.NewMultiColumnTreeHeaderRow(tree) "
            "name = header:AppendColumn('Name') header:SetSortColumn(name) fill{'b', {'C', 'z', 'x', 'y'}, 'a'}");
        // Direction and function are both in place before SortTree runs, so the order read
        // afterwards comes from the two together.
        Run(std::string("header:SetSortDirection(") + (test.ascending ? "true" : "false") + ")");
        Run(test.setup);
        Run("tree:SortTree()");
        EXPECT_EQ(Order(), test.order);
    }
}

TEST_F(TreeCallbacksTest, SortingCallbacksCannotChangeTheRows)
{
    for (const char* operation : {"mctRowSortingFunction", "mctCellSortDataFunction"}) {
        SCOPED_TRACE(operation);
        // The same function serves both operations: a comparator gets a second row, while the cell
        // sort function gets a column number. The type check on b keeps the latter from calling
        // GetID on a number, and compares with '' instead.
        Run(std::string("tree:BindQelOperation('") + operation +
            "', function(a, b) tree:RemoveAllRows(false) tree:CreateAndAppendRow(nil, false, 'new') "
            "  return a:GetID() < (type(b) == 'userdata' and b:GetID() or '') end)");
        Run("tree:SortTree()");
        // Three top-level rows and three children are still there, so RemoveAllRows did nothing
        // during the sort, and the row 'new' was not added either.
        EXPECT_EQ(Eval("tree:CountRows(true)"), "6");
        EXPECT_EQ(Results("tree:GetRowById('new')"), "0");
    }
}

// Functions bound in a coroutine that has ended still run, on the main state.
TEST_F(TreeCallbacksTest, FunctionsRunOnTheMainState)
{
    Run("coroutine.wrap(function() "
        "  tree:SetRowSortingFunction(function(a, b) return a:GetID() < b:GetID() end) "
        "  tree:BindQelOperation(tree.mctSelectionChanged, function(rows) selected = ids(rows) end) "
        "end)()");
    // SortTree comes first, so GetRow(0) is C; in the unsorted tree it would be b. One line thus
    // runs both bound functions.
    Run("tree:SortTree() tree:SelectRow(tree:GetRow(0), true, true)");
    EXPECT_EQ(Eval("ids(tree:GetTopLevelRows())"), "C a b");
    EXPECT_EQ(Eval("selected"), "C");
}

// A replaced function, and every function of a tree that went, can be collected.
TEST_F(TreeCallbacksTest, ReplacedAndOrphanedFunctionsAreReleased)
{
    // The table has weak keys, so it lists the tracked functions without keeping them alive. Two
    // of them are replaced on the living tree and two belong to a tree that is dropped; byId is
    // not tracked, as it has to stay.
    Run("held = setmetatable({}, {__mode = 'k'}) "
        "local function track(f) held[f] = true return f end "
        "tree:SetRowSortingFunction(track(function() end)) "
        "tree:SetRowSortingFunction(byId) "
        "tree:BindQelOperation('mctDrawCell', track(function() end)) "
        "tree:BindQelOperation('mctDrawCell', function() end) "
        "other = qc.NewMultiColumnTree() "
        "other:BindQelOperation('mctSelectionChanged', track(function() end)) "
        "other:SetRowSortingFunction(track(function() end)) "
        "other = nil");
    // The first pass finalizes the dropped tree's userdata, and only then are the functions it
    // held free for the second pass to collect.
    Collect();
    Collect();
    EXPECT_EQ(Eval("next(held)"), "nil");
    // The function that took the place of a released one must still be held and still sort.
    Run("tree:SortTree()");
    EXPECT_EQ(Eval("ids(tree:GetTopLevelRows())"), "C a b");
}

TEST_F(TreeCallbacksTest, ASelectionFunctionRemovingEveryRow)
{
    // The list is stored in kept before RemoveAllRows runs. The removal calls the function again
    // with an empty list, and "kept or rows" then leaves the first list in place.
    Run("tree:BindQelOperation(tree.mctSelectionChanged, function(rows) "
        "  told = (told or 0) + 1 kept = kept or rows tree:RemoveAllRows(true) end) "
        "tree:SelectRow(tree:GetRow(1), true, true)");
    EXPECT_EQ(Eval("tree:CountRows(true)"), "0");
    // Told again, of the empty selection, from inside its own call.
    EXPECT_EQ(Eval("told"), "2");
    // The removed row lives on through its userdata and keeps its three children.
    EXPECT_EQ(Eval("kept[1] and kept[1]:GetID()"), "C");
    EXPECT_EQ(Eval("kept[1]:CountChildRows()"), "3");
    // Rows that are no longer in the tree can be passed to both selection methods, and nothing
    // gets selected.
    Run("tree:SelectRow(kept[1], true, true) tree:SelectRows(kept, true, true)");
    EXPECT_EQ(Eval("#(tree:GetSelectedRows())"), "0");
}

TEST_F(TreeCallbacksTest, RowUserdataOutliveTheirTree)
{
    // After this line only c and list hold rows; the tree has no script global left.
    Run("c = tree:GetRowById('C') list = tree:GetTopLevelRows() tree, header = nil, nil");
    // The member is cleared because its pointer would dangle once the tree is collected.
    tree = nullptr;
    Collect();
    Collect();
    EXPECT_EQ(Eval("ids(c:GetChildRowsInDisplayedOrder())"), "z x y");
    // Links between rows work without the tree, both down to the child and back up to C.
    EXPECT_EQ(Eval("c:GetChildRow(0):GetParentRow():GetID()"), "C");
    // Rows can still be changed, and the last collection then frees them with no tree around.
    Run("c:SetID('still') list[1]:SetNumericID(3) c = nil list = nil");
    Collect();
}

// A drag over the tree's rows as the toolkit delivers it: the script sees the action, point, receive data, row and
// offered effects, and its table decides validity and effect; the receive data goes with the call.
TEST_F(TreeCallbacksTest, DropSupport)
{
    // The function fills kept and seen before it calls answer(), so both are set even when answer
    // raises. Each case below only redefines the global answer.
    Run("tree:SetAllowDropOverRows(true) tree:SetRowsDraggedDataType('treerows') "
        "tree:BindQelOperation(tree.mctDropSupport, function(action, point, data, row, allowed) "
        "  kept = data "
        "  seen = table.concat({action, point.x, point.y, row and row:GetID() or 'none', allowed, "
        "    tostring(tree:HasRowDragDataFlavor(data)), ids(tree:GetRowsBeingDragged(data) or {})}, ' ') "
        "  return answer() end)");
    // GetRow counts top-level rows, so these are a and b. The script must see them in this order,
    // not in display order.
    const qelui::controls::UI_MultiColumnTreeRowList dragged = {tree->GetRow(2), tree->GetRow(0)};
    datatransfer::DataMap map;
    map[datatransfer::MimeTypeOf(u"treerows")] = tree->MakeRowsDragData(dragged);
    const datatransfer::OSReceiveData data(map);
    const int32_t allowed = datatransfer::kDropEffect_Copy | datatransfer::kDropEffect_Move;

    struct DropCase {
        const char* answer;
        int32_t effect;
    };
    // The first result outranks the table: false gives no effect even with a valid table. True
    // without a usable table gives Copy, and an error gives None.
    const DropCase cases[] = {
        {"return true, {isDropValid = false, dropEffect = 2}", datatransfer::kDropEffect_None},
        {"return true, {isDropValid = true, dropEffect = 4}", datatransfer::kDropEffect_Move},
        {"return true", datatransfer::kDropEffect_Copy},
        {"return true, 'not a table'", datatransfer::kDropEffect_Copy},
        {"return false, {isDropValid = true, dropEffect = 4}", datatransfer::kDropEffect_None},
        {"error('no')", datatransfer::kDropEffect_None},
    };
    for (const DropCase& test : cases) {
        SCOPED_TRACE(test.answer);
        Run(std::string("function answer() ") + test.answer + " end");
        EXPECT_EQ(datatransfer::DeliverDrop(tree, tree, datatransfer::kDropPhase_Over, &data,
                                            qelcore::geom::PointF(20, 25), allowed),
                  test.effect);
        // Action 1 is the Over phase, and 5 is Copy (1) together with Move (4).
        EXPECT_EQ(Eval("seen"), "1 20 25 C 5 true a b");
        // What the script kept reaches nothing now.
        EXPECT_EQ(Eval("tree:HasRowDragDataFlavor(kept)"), "false");
        EXPECT_EQ(Results("tree:GetRowsBeingDragged(kept)"), "0");
    }
    Run("function answer() return true end");
    // The data has the right type but bytes the tree did not make. The flavor check therefore
    // answers true while no dragged rows are found, which leaves the empty end of the text below.
    const datatransfer::OSReceiveData foreign(datatransfer::DataMap{{datatransfer::MimeTypeOf(u"treerows"), {1, 2, 3}}});
    datatransfer::DeliverDrop(tree, tree, datatransfer::kDropPhase_Drop, &foreign, qelcore::geom::PointF(20, 170),
                              allowed);
    // Action 3 is the drop itself, and y 170 lies below the last row, so the script gets no row.
    EXPECT_EQ(Eval("seen"), "3 20 170 none 5 true ");
    Run("kept = nil");
    Collect();
}

}
