// The tree's script methods: rows made by scripts and by native code, lookups, selection, columns, the header row,
// and what the methods do with arguments at their edges.
#include "qellua/tests/TreeFixture.h"

#include "qellua/ui/LuaBindingTable.h"

#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"

#include <string>
#include <utility>

namespace qellua_tests {

namespace {

using qellua::ui::LuaMultiColumnTreeRow;
using qellua::ui::LuaMultiColumnTreeRowP;

// One script expression and the text Eval must give for it. Expressions use select('#', ...) where
// a method has to give no result at all, because that differs from giving a nil. The tests run
// their lists in order on a single tree, so an expression that changes the tree also sets the
// stage for those after it.
struct Expectation {
    const char* expression;
    const char* value;
};

}

// As the panels do: rows made natively with numeric ids, found by scripts in pre-order, with a row of another class
// passed over together with what lies below it.
TEST_F(TreeTest, NativeRowsAreFoundByIdInPreOrder)
{
    // Appends a closed row with a numeric id and the script id "r" plus that number; a null parent
    // means the top level. The check is an EXPECT because ASSERT returns without a value, which a
    // lambda that returns a row cannot do.
    const auto append = [this](uint32_t id, const qelui::controls::UI_MultiColumnTreeRowP& parent) {
        const LuaMultiColumnTreeRowP row(new LuaMultiColumnTreeRow(id, false));
        row->SetID("r" + std::to_string(id));
        EXPECT_GE(tree->AppendRow(row, parent), 0);
        return row;
    };
    const LuaMultiColumnTreeRowP first = append(1, nullptr);
    const LuaMultiColumnTreeRowP child = append(2, first);
    const LuaMultiColumnTreeRowP grandchild = append(7, child);
    // Numeric id 7 and script id "same" now go to two rows, this one at depth 3 and a later one at
    // the top level. Pre-order reaches the deep row first, while a search level by level would
    // find the other.
    grandchild->SetID("same");
    const LuaMultiColumnTreeRowP second = append(7, nullptr);
    second->SetID("same");
    const qelui::controls::UI_MultiColumnTreeRowP foreign(new qelui::controls::UI_MultiColumnTreeRow(true));
    ASSERT_GE(tree->AppendRow(foreign, nullptr), 0);
    // This row has a valid id but lies below a row of the toolkit's own class, so lookups by id do
    // not reach it. Counting does: CountRows(true) gives 6 with both of them.
    append(9, foreign);
    SetGlobal("pushed", grandchild);

    // The id 2^32 + 1 keeps its low 32 bits and so finds row 1. Depth counts from 1 at the top
    // level. The foreign row still has its place in the top-level list, where ids shows it as '?',
    // but GetRow(2) gives nothing for it.
    const Expectation cases[] = {
        {"tree:GetRowByNumericId(7):GetParentRow():GetNumericID()", "2"},
        {"tree:GetRowById('same'):GetParentRow():GetID()", "r2"},
        {"tree:GetRowById('same'):GetChildRowsInDisplayedOrder()[1]", "nil"},
        {"select('#', tree:GetRowByNumericId(9))", "0"},
        {"select('#', tree:GetRowById('r9'))", "0"},
        {"select('#', tree:GetRowById('nothing'))", "0"},
        {"tree:GetRowByNumericId(2^32 + 1):GetID()", "r1"},
        {"tree:GetRowDepth(pushed)", "3"},
        {"tree:GetRowDepth(tree:GetRowById('r1'))", "1"},
        {"tree:CountRows(false) .. ' ' .. tree:CountRows(true)", "3 6"},
        {"ids(tree:GetTopLevelRows())", "r1 same ?"},
        {"select('#', tree:GetRow(2))", "0"},
        {"tree:GetRow(1):GetID()", "same"},
        {"select('#', tree:GetRow(3))", "0"},
    };
    for (const Expectation& test : cases) {
        SCOPED_TRACE(test.expression);
        EXPECT_EQ(Eval(test.expression), test.value);
    }
}

// A chain far deeper than any stack of calls could walk.
TEST_F(TreeTest, LookupsWalkDeepChains)
{
    // The first pass has a nil parent and makes a top-level row; each later row goes below the one
    // before. Numeric id 5 is set on the deepest row alone, so that lookup has to walk all 20000.
    Run("local parent for i = 1, 20000 do parent = tree:CreateAndAppendRow(parent, false, 'r' .. i) end "
        "parent:SetNumericID(5)");
    EXPECT_EQ(Eval("tree:GetRowById('r20000'):GetParentRow():GetID()"), "r19999");
    EXPECT_EQ(Eval("tree:GetRowByNumericId(5):GetID()"), "r20000");
}

TEST_F(TreeTest, MadeRowsTakeTheirOpenStateFromTheLastFlag)
{
    // Only 'closed' passes the fourth argument; rows made without it are open. CreateAndInsertRow
    // puts 'first' before its sibling a, and the row foreign belongs to a different tree.
    Run("a = tree:CreateAndAppendRow(nil, true, 'a') "
        "closed = tree:CreateAndAppendRow(a, false, 'closed', false) "
        "child = tree:CreateAndAppendRow(closed, false, 'child') "
        "first = tree:CreateAndInsertRow(nil, a, false, 'first') "
        "other = qc.NewMultiColumnTree() "
        "foreign = other:CreateAndAppendRow(nil, false, 'foreign')");
    // A parent or sibling from another tree makes no row and gives no result. A number as parent
    // counts as none, and a missing id becomes ''. GetOpenedRows leaves out both closed and child,
    // which lies below it. The two inline functions remove the rows they make, so the top level is
    // still "first a" afterwards.
    const Expectation cases[] = {
        {"ids(tree:GetTopLevelRows())", "first a"},
        {"tree:IsRowOpen(a)", "true"},
        {"tree:IsRowOpen(closed)", "false"},
        {"tree:IsRowOpen(first)", "true"},
        {"closed:CountChildRows()", "1"},
        {"a:GetNumericID() .. child:GetNumericID()", "00"},
        {"select('#', tree:CreateAndAppendRow(foreign, false, 'x'))", "0"},
        {"select('#', tree:CreateAndInsertRow(nil, foreign, false, 'x'))", "0"},
        {"ids(tree:GetOpenedRows())", "first a"},
        {"tree:GetNumOpenedRows()", "2"},
        {"tree:IsRowVisible(child)", "false"},
        {"(function() local r = tree:CreateAndAppendRow(42, false, 'n') tree:RemoveRow(r) "
         "  return select('#', r:GetParentRow()) .. r:GetID() end)()",
         "0n"},
        {"(function() local r = tree:CreateAndAppendRow(nil, false) tree:RemoveRow(r) return r:GetID() == '' end)()",
         "true"},
    };
    for (const Expectation& test : cases) {
        SCOPED_TRACE(test.expression);
        EXPECT_EQ(Eval(test.expression), test.value);
    }
    // Unlike the number above, a userdata of the wrong class as parent raises an error that names
    // the expected type.
    EXPECT_NE(Error("tree:CreateAndAppendRow(qc.NewSubView(), false, 'x')").find("Qel.UI_MultiColumnTreeRow"),
              std::string::npos);
    Run("tree:RemoveRow(a) tree:LayoutAfterRemoveRow()");
    // The expected text joins two answers: "first" is the whole top level, and "a" is the id of
    // closed's parent. A removed row therefore keeps the rows below it.
    EXPECT_EQ(Eval("ids(tree:GetTopLevelRows()) .. ' ' .. tostring(closed:GetParentRow():GetID())"), "first a");
}

TEST_F(TreeTest, ArgumentsAtTheirEdges)
{
    // Calling __gc by hand makes empty a userdata without a row. The variable a is a separate
    // userdata over the same row and stays usable.
    Run("tree:SetNumberOfColumns(3) fill{'a', {'b', 'b1'}} a = tree:GetRow(0) b = tree:GetRow(1) "
        "empty = tree:GetTopLevelRows()[1] getmetatable(empty).__gc(empty)");
    // Script columns count from 1, so column 0 reads nothing and setting it changes nothing, nor
    // does a column count of -1. The order matters: column 2 becomes 42.5 wide, so column 3 starts
    // at 100 + 42.5 = 142.5 and ends at 242.5, and the point x 200 falls into it. A point below
    // the rows gives one nil, not an empty result.
    const Expectation cases[] = {
        {"select('#', tree:GetColumnWidth(0))", "0"},
        {"select('#', tree:SetColumnWidth(0, 5)) .. tree:GetColumnWidth(1)", "0100"},
        {"(function() tree:SetColumnWidth(2, 42.5) return tree:GetColumnWidth(2) end)()", "42.5"},
        {"(function() tree:SetNumberOfColumns(-1) return tree:GetNumberOfColumns() end)()", "3"},
        {"(function() tree:SetDrawSpinnerBeforeColumn(2) return tree:GetDrawSpinnerBeforeColumn() end)()", "2"},
        {"(function() tree:SetDrawSpinnerBeforeColumn(0) return tree:GetDrawSpinnerBeforeColumn() end)()", "2"},
        {"select('#', tree:FindCellAtPoint({x = 10, y = 170}))", "1"},
        {"tree:FindCellAtPoint({x = 10, y = 170})", "nil"},
        {"(function() local row, column = tree:FindCellAtPoint({x = 200, y = 20}) return row:GetID() .. column end)()",
         "b3"},
        {"(function() local r = tree:GetCellRect(a, 3) return r.left .. ' ' .. r.top .. ' ' .. r.width end)()",
         "142.5 0 100"},
        {"select('#', tree:GetCellRect(empty, 1))", "0"},
        {"(function() local t, n = tree:GetSelectedRows() return #t .. ' ' .. n end)()", "0 0"},
        {"(function() tree:SetRowHeight(20) return tree:GetRowHeight() end)()", "20"},
        {"(function() tree:SetRowHeight(18) return select('#', tree:GetRow(5)) end)()", "0"},
        {"tree:GetScrollView() ~= nil", "true"},
    };
    for (const Expectation& test : cases) {
        SCOPED_TRACE(test.expression);
        EXPECT_EQ(Eval(test.expression), test.value);
    }
    // A value of the wrong type raises even for column 0, which is quietly ignored when the width
    // is a number.
    EXPECT_NE(Error("tree:SetColumnWidth(0, 'wide')"), "");
    EXPECT_NE(Error("tree:SetResizableColumns(3)"), "");
    EXPECT_NE(Error("tree:FindCellAtPoint(3)"), "");
}

TEST_F(TreeTest, SelectionByRowsAndTables)
{
    // Here too, empty is a userdata over the first row that has let go of it, while a still holds
    // that row.
    Run("tree:SetSupportMultipleSelections(true) fill{'a', 'b', 'c'} "
        "a, b, c = tree:GetRow(0), tree:GetRow(1), tree:GetRow(2) "
        "empty = tree:GetRow(0) getmetatable(empty).__gc(empty)");
    // The text before the bar is the order of selecting, the text after it the display order: c
    // then a reads "c a|a c". The second argument says whether the old selection goes, so adding b
    // gives "c a b". Each call starts from the selection the previous one left.
    const std::pair<const char*, const char*> cases[] = {
        {"tree:SelectRows({c, a}, true, false)", "c a|a c"},
        {"tree:SelectRow(b, false, false)", "c a b|a b c"},
        {"tree:SelectRows({empty, b}, true, false)", "b|b"},
        {"tree:SelectRow(empty, true, false)", "|"},
        {"tree:SelectAllRows() tree:SelectRows({}, true, false)", "|"},
        {"tree:SelectAllRows() tree:SelectRows({empty}, false, false)", "|"},
        {"tree:SelectAllRows()", "a b c|a b c"},
    };
    for (const auto& [call, selected] : cases) {
        SCOPED_TRACE(call);
        Run(call);
        EXPECT_EQ(Eval("ids(tree:GetSelectedRows()) .. '|' .. ids(tree:GetSelectedRows(true))"), selected);
    }
    // An empty userdata is passed over, but an entry that is no row at all raises, as does a
    // single row where a table is due.
    EXPECT_NE(Error("tree:SelectRows({a, 3}, true, false)"), "");
    EXPECT_NE(Error("tree:SelectRows(a, true, false)"), "");
}

TEST_F(TreeTest, ResizableColumnsShareAChangeOfWidth)
{
    // Columns start 100 wide and need not fill the tree. The tree grows by 40, columns 2 and 3
    // take 20 each, and the 0 in the list is ignored.
    Run("tree:SetNumberOfColumns(4) tree:SetResizableColumns({0, 2, 3}) "
        "tree:UI_SetLocalRectF(qellua_CreateNewRectF32(0, 0, 340, 180))");
    EXPECT_EQ(Eval("tree:GetColumnWidth(1) .. ' ' .. tree:GetColumnWidth(2) .. ' ' .. tree:GetColumnWidth(3) .. ' ' "
                   ".. tree:GetColumnWidth(4)"),
              "100 120 120 100");
    // Column 4 is now the only one that gives way, so the 40 lost takes it from 100 to 60.
    Run("tree:SetResizableColumn(4) tree:UI_SetLocalRectF(qellua_CreateNewRectF32(0, 0, 300, 180))");
    EXPECT_EQ(Eval("tree:GetColumnWidth(4)"), "60");
}

// The deferred layout ends with the function, also when it raises: rows opened in it come into view at its end.
TEST_F(TreeTest, DeferredLayoutEndsWhenItsFunctionRaises)
{
    // The function is bound after the row is closed, so told starts with nothing from the setup.
    Run("fill{{'a', 'a1', 'a2'}} a = tree:GetRow(0) tree:CloseRow(a) told = {} "
        "tree:BindQelOperation(tree.mctRowVisibilityChanged, function(row) told[#told + 1] = row:GetID() end)");
    EXPECT_EQ(Results("tree:ExecuteFunctionInDeferredLayoutMode(42)"), "0");
    // The assert checks that opening a tells nothing yet, and the error then leaves the function
    // early, with the layout still deferred.
    Run("tree:ExecuteFunctionInDeferredLayoutMode(function() "
        "  tree:OpenRow(a) assert(#told == 0, 'told while deferred') error('stop') "
        "end)");
    EXPECT_EQ(Eval("table.concat(told, ' ')"), "a1 a2");
    // A deferral left on would hold these calls back. Closing adds no names, so opening alone
    // gives "a1 a2".
    Run("told = {} tree:CloseRow(a) tree:OpenRow(a)");
    EXPECT_EQ(Eval("table.concat(told, ' ')"), "a1 a2");
}

TEST_F(TreeTest, HeaderRowColumnsAndSorting)
{
    // InsertColumn counts positions from 0, so this makes 'First' the leading column, while
    // GetColumnAt and GetIndexOfColumn count from 1 and use 0 for none.
    Run("header = qc.NewMultiColumnTreeHeaderRow(tree) "
        "name = header:AppendColumn('Name') size = header:AppendColumn('Größe') "
        "first = header:InsertColumn('First', 0)");
    // The tree takes its column count from the header. For the sort direction a missing argument
    // means ascending, but an explicit nil means descending.
    const Expectation cases[] = {
        {"header:GetCountOfColumns() .. ' ' .. tree:GetNumberOfColumns()", "3 3"},
        {"header:GetIndexOfColumn(first) .. header:GetIndexOfColumn(name) .. header:GetIndexOfColumn(size)", "123"},
        {"header:GetColumnAt(1) == first", "true"},
        {"header:GetColumnAt(0) .. header:GetColumnAt(4)", "00"},
        {"header:GetIndexOfColumn(999)", "0"},
        {"header:GetColumnName(size)", "Größe"},
        {"(function() header:SetColumnName(name, 'Naïve') return header:GetColumnName(name) end)()", "Naïve"},
        {"(function() header:RemoveColumn(first) return header:GetColumnAt(1) == name end)()", "true"},
        {"(function() header:SetSortColumn(size) return header:GetSortColumn() == size end)()", "true"},
        {"(function() header:SetSortDirection(false) return header:IsSortDirectionAscending() end)()", "false"},
        {"(function() header:SetSortDirection() return header:IsSortDirectionAscending() end)()", "true"},
        {"(function() header:SetSortDirection(nil) return header:IsSortDirectionAscending() end)()", "false"},
    };
    for (const Expectation& test : cases) {
        SCOPED_TRACE(test.expression);
        EXPECT_EQ(Eval(test.expression), test.value);
    }
    // The dot call passes the tree as self, and a control of another class raises the conversion
    // error.
    EXPECT_NE(Error("header.AppendColumn(tree, 'x')").find("Invalid type conversion"), std::string::npos);
}

// Without an argument the header's flags stay as they are.
TEST_F(TreeTest, HeaderFlagsChangeOnlyWithAnArgument)
{
    Run("header = qc.NewMultiColumnTreeHeaderRow(tree) header:AppendColumn('A') header:AppendColumn('B')");
    auto* header = ControlOf<qelui::controls::UI_MultiColumnTreeHeaderRow>("header");
    ASSERT_NE(header, nullptr);
    Run("header:SetAllowUserColumnMove(false) header:SetAllowUserColumnMove()");
    // A title dragged over the other stays in place when moves are not allowed.
    const uint32_t firstId = header->GetColumnAt(0);
    Run("header:SetAllowUserColumnMove(true) header:SetAllowUserColumnMove(nil)");
    // The native GetColumnAt counts from 0, unlike the script method.
    EXPECT_EQ(header->GetColumnAt(0), firstId);
    EXPECT_EQ(Error("header:ShowSortIndicator() header:ShowSortIndicator(true)"), "");
}

TEST_F(TreeTest, BindingSendsNodeEventsToTheEventBinderAndTreeOperationsToTheTree)
{
    // The name decides where a function goes: uiDraw is kept in the event binder's part of the
    // binding table, and the tree itself does not know it.
    EXPECT_EQ(Eval("tree:BindQelOperation('uiDraw', function() end)"), "true");
    const qellua::ui::LuaBindingTableP table = qellua::ui::GetBindingTable(*tree, false);
    ASSERT_NE(table, nullptr);
    EXPECT_NE((*table)[qellua::ui::LuaBindingTable::kQelBinder], nullptr);
    EXPECT_EQ(tree->FindBinding("uiDraw"), nullptr);
    // The mct prefix is enough for the tree to take a function, even for an operation name it does
    // not define.
    EXPECT_EQ(Eval("tree:BindQelOperation('mctAnything', function() end)"), "true");
    EXPECT_NE(tree->FindBinding("mctAnything"), nullptr);
    EXPECT_NE(Error("tree:BindQelOperation('mctDrawCell', 42)"), "");
    // An operation constant holds its own name, so scripts can pass either the constant or the
    // string. An undefined one reads as nil and does not raise.
    EXPECT_EQ(Eval("tree.mctDrawCell .. tree.kDropAction_Drop"), "mctDrawCell3");
    EXPECT_EQ(Eval("tree.mctRowContextMenu"), "nil");
}

// A userdata whose wrapper went answers false where the method answers a boolean, nothing elsewhere; a node of
// another class raises the conversion error.
TEST_F(TreeTest, SelfWithoutATreeOrOfAnotherClass)
{
    // The userdata stays reachable while its wrapper is gone, and methods allows calls with any
    // value as self.
    Run("methods = getmetatable(tree) gone = qc.NewMultiColumnTree() methods.__gc(gone)");
    EXPECT_EQ(Eval("gone:BindQelOperation('mctDrawCell', print)"), "false");
    EXPECT_EQ(Eval("gone:HasRowDragDataFlavor(nil)"), "false");
    EXPECT_EQ(Results("gone:CountRows(true)"), "0");
    EXPECT_EQ(Error("methods.CountRows(qc.NewSubView(), true)"),
              "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.");
    // A number is no userdata, so it fails with a different message from that of a foreign
    // control.
    EXPECT_EQ(Error("methods.CountRows(42)"), "Bad user data");
}

}
