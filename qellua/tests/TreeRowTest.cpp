// Row userdata: rows made in native code reach scripts, the row methods, and the userdata's hold on its row.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/LuaMultiColumnTreeRowWrapper.h"

#include "toolkit/qelui/tree/UI_MultiColumnTree.h"

#include <string>

namespace qellua_tests {

namespace {

using qellua::ui::LuaMultiColumnTreeRow;
using qellua::ui::LuaMultiColumnTreeRowP;
using qelui::controls::UI_MultiColumnTree;
using qelui::controls::UI_MultiColumnTreeRow;

// Rows are made in native code, pushed to scripts as userdata and then checked from both sides,
// through Eval and through the C++ pointers. Reference counts show who holds a row: each pointer
// and each live userdata counts once. This fixture has no tree of its own, so tests that need
// parents, columns or an open state make one in C++.
class TreeRowTest : public ControlsTest {
protected:
    // Each call makes a new userdata with its own reference to the row, even for a row pushed
    // before.
    void SetGlobal(const char* name, const qelui::controls::UI_MultiColumnTreeRowP& row)
    {
        qellua::ui::PushRow(L, row);
        lua_setglobal(L, name);
    }

    // A full collection runs the finalizers of dropped userdata at once, so a count read right
    // after it is exact.
    void Collect() { lua_gc(L, LUA_GCCOLLECT, 0); }

    // How many results the call gives.
    std::string Results(const std::string& call) { return Eval("select('#', " + call + ")"); }
};

}

TEST_F(TreeRowTest, ARowMadeWithANumericIdReachesScriptsAsThePanelsMakeIt)
{
    const LuaMultiColumnTreeRowP row(new LuaMultiColumnTreeRow(7, false));
    SetGlobal("row", row);
    // One reference is the local pointer's, the other the userdata's.
    EXPECT_EQ(row->GetRefCount(), 2);
    EXPECT_EQ(Eval("row:GetNumericID()"), "7");
    EXPECT_EQ(Eval("row:GetID()"), "");
    Run("row:SetID('a\\0b')");
    // The length is given because a std::string made from the bare literal would stop at the zero.
    // The id has to cross from Lua with all three characters.
    EXPECT_EQ(row->GetID(), std::string("a\0b", 3));
    EXPECT_EQ(Eval("row:GetID() == 'a\\0b'"), "true");
    // Each push is its own userdata over the same row.
    SetGlobal("again", row);
    EXPECT_EQ(Eval("rawequal(row, again)"), "false");
    // The pointer and two userdata make three; clearing both globals and collecting brings it back
    // to one.
    EXPECT_EQ(row->GetRefCount(), 3);
    Run("row, again = nil, nil");
    Collect();
    EXPECT_EQ(row->GetRefCount(), 1);
}

TEST_F(TreeRowTest, ConstructorsSetTheOpenStateAndIdsStartAtZero)
{
    // The open state is asked of a tree, so the rows have to be appended before it can be checked.
    UI_MultiColumnTree tree;
    const LuaMultiColumnTreeRowP plain(new LuaMultiColumnTreeRow());
    const LuaMultiColumnTreeRowP closed(new LuaMultiColumnTreeRow("closed", false));
    const LuaMultiColumnTreeRowP child(new LuaMultiColumnTreeRow(3, true));
    for (const auto& row : {plain, closed})
        ASSERT_GE(tree.AppendRow(row, nullptr), 0);
    // A closed row still takes children.
    ASSERT_EQ(tree.AppendRow(child, closed), 0);
    EXPECT_EQ(plain->GetNumericID(), 0u);
    EXPECT_TRUE(tree.IsRowOpen(plain));
    EXPECT_FALSE(tree.IsRowOpen(closed));
    EXPECT_EQ(closed->GetID(), "closed");
    // A copy takes the numeric id but not the place in the tree: child lies below closed, the copy
    // has no parent.
    const LuaMultiColumnTreeRow copy(*child);
    EXPECT_EQ(copy.GetNumericID(), 3u);
    EXPECT_EQ(copy.GetParentRow(), nullptr);
}

TEST_F(TreeRowTest, NumericIdsKeepTheLow32BitsOfTheTruncatedNumber)
{
    const LuaMultiColumnTreeRowP row(new LuaMultiColumnTreeRow());
    SetGlobal("row", row);
    // The fraction is cut toward zero before the bits are taken: -3.9 becomes -3, stored as
    // 4294967296 - 3 = 4294967293. NaN is stored as 0.
    const std::pair<const char*, const char*> cases[] = {
        {"3.9", "3"}, {"-1", "4294967295"}, {"-3.9", "4294967293"}, {"2^32 + 5", "5"}, {"0/0", "0"}};
    for (const auto& [value, stored] : cases) {
        SCOPED_TRACE(value);
        Run(std::string("row:SetNumericID(") + value + ")");
        EXPECT_EQ(Eval("row:GetNumericID()"), stored);
    }
    EXPECT_NE(Error("row:SetNumericID('x')"), "");
}

TEST_F(TreeRowTest, CanHaveChildrenFollowsScriptTruth)
{
    const LuaMultiColumnTreeRowP row(new LuaMultiColumnTreeRow());
    SetGlobal("row", row);
    // As in Lua, 0 and any string count as true. The last case passes no argument, which counts as
    // false.
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"'no'", true}, {"0", true}, {"nil", false}, {"false", false}, {"", false}};
    for (const auto& [value, can] : cases) {
        SCOPED_TRACE(value);
        // The flag starts out opposite to what is expected, so a call that did nothing would fail
        // the check.
        row->SetCanHaveChildren(!can);
        Run(std::string("row:SetCanHaveChildren(") + value + ")");
        EXPECT_EQ(row->GetCanHaveChildren(), can);
    }
}

TEST_F(TreeRowTest, ChildrenParentsAndIndexes)
{
    UI_MultiColumnTree tree;
    const LuaMultiColumnTreeRowP parent(new LuaMultiColumnTreeRow("parent", true));
    ASSERT_EQ(tree.AppendRow(parent, nullptr), 0);
    // The numeric ids are one higher than the positions, so GetChildRow(1), which counts from 0,
    // gives the row with id 2.
    for (uint32_t id = 1; id <= 3; ++id)
        ASSERT_GE(tree.AppendRow(new LuaMultiColumnTreeRow(id, true), parent), 0);
    // A toolkit row of another class is listed, but holds no row for scripts.
    ASSERT_EQ(tree.AppendRow(new UI_MultiColumnTreeRow(true), parent), 3);
    SetGlobal("parent", parent);
    EXPECT_EQ(Eval("parent:CountChildRows()"), "4");
    EXPECT_EQ(Eval("parent:HasChild()"), "true");
    EXPECT_EQ(Eval("parent:GetChildRow(1):GetNumericID()"), "2");
    EXPECT_EQ(Eval("parent:GetChildRow(1):GetParentRow():GetID()"), "parent");
    EXPECT_EQ(Eval("parent:GetChildRowIndex(parent:GetChildRow(2))"), "2");
    // A row that is not a child gives -1, whereas a userdata without a row, as below, gives no
    // result.
    EXPECT_EQ(Eval("parent:GetChildRowIndex(parent)"), "-1");

    // The script list counts from 1, so its entries 1 and 3 have the ids 1 and 3. The foreign row
    // takes place 4, though GetChildRow(3) gives nothing for it.
    Run("list = parent:GetChildRowsInDisplayedOrder()");
    EXPECT_EQ(Eval("#list"), "4");
    EXPECT_EQ(Eval("list[1]:GetNumericID() .. list[3]:GetNumericID()"), "13");
    // No top-level parent, no row outside the list, and the foreign row's userdata answers every method with
    // nothing.
    for (const char* call : {"parent:GetParentRow()", "parent:GetChildRow(3)", "parent:GetChildRow(4)",
                             "parent:GetChildRow(-1)", "list[4]:GetID()", "list[4]:GetChildRowsInDisplayedOrder()",
                             "parent:GetChildRowIndex(list[4])", "list[4]:GetChildRowIndex(parent)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Results(call), "0");
    }
    // A childless row gives an empty table, not nothing.
    EXPECT_EQ(Eval("#list[1]:GetChildRowsInDisplayedOrder()"), "0");
    EXPECT_EQ(Eval("list[1]:HasChild()"), "false");
}

TEST_F(TreeRowTest, CellViewsCustomChildrenAndColours)
{
    UI_MultiColumnTree tree(2);
    const LuaMultiColumnTreeRowP row(new LuaMultiColumnTreeRow());
    ASSERT_EQ(tree.AppendRow(row, nullptr), 0);
    SetGlobal("row", row);
    // Columns 1 and 2 exist but have no view, and the others are out of range; scripts get no
    // result either way.
    for (const char* column : {"-1", "0", "1", "2", "3"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(Results(std::string("row:GetCellView(") + column + ")"), "0");
    }
    EXPECT_EQ(Eval("row:HasCustomChild()"), "false");
    EXPECT_EQ(Results("row:GetCustomChild()"), "0");
    tree.SetRowHasCustomChild(row, true, 20);
    EXPECT_EQ(Eval("row:HasCustomChild()"), "true");
    EXPECT_EQ(Eval("row:GetCustomChild() ~= nil"), "true");

    Run("row:SetCustomBackgroundColor({red = 1, green = 0.5, blue = 0.25, alpha = 1})");
    ASSERT_TRUE(row->GetBackgroundColor());
    // The value 0.5 is exact as a float, so a plain comparison holds.
    EXPECT_EQ(row->GetBackgroundColor()->green, 0.5f);
    EXPECT_NE(Error("row:SetCustomBackgroundColor(3)"), "");
}

TEST_F(TreeRowTest, WhatIsNoRowUserdataRaisesTheArgumentError)
{
    const LuaMultiColumnTreeRowP row(new LuaMultiColumnTreeRow());
    SetGlobal("row", row);
    // The method is kept by itself so that it can be called with any value as its self.
    Run("getID = row.GetID");
    // The last two values are userdata too, so the check has to look at the type and not merely at
    // whether the value is a userdata.
    for (const char* value : {"42", "{}", "newproxy(true)", "qc.NewSubView()"}) {
        SCOPED_TRACE(value);
        EXPECT_NE(Error(std::string("getID(") + value + ")").find("Qel.UI_MultiColumnTreeRow expected"),
                  std::string::npos);
    }
    // With the dot call the row is argument 1, so the message must point to argument 2.
    EXPECT_NE(Error("row.GetChildRowIndex(row, 42)").find("bad argument #2"), std::string::npos);
}

// Calling "__gc" by hand releases the row once and leaves a userdata that answers nothing.
TEST_F(TreeRowTest, ACollectedRowUserdataHoldsNoRow)
{
    const LuaMultiColumnTreeRowP row(new LuaMultiColumnTreeRow(5, true));
    SetGlobal("row", row);
    // The second call must not release again: the count would fall to 0 and destroy the row while
    // the C++ pointer still uses it.
    Run("getmetatable(row).__gc(row) getmetatable(row).__gc(row)");
    EXPECT_EQ(row->GetRefCount(), 1);
    EXPECT_EQ(Results("row:GetNumericID()"), "0");
    // On a userdata without a row, even a missing argument raises nothing.
    EXPECT_EQ(Error("row:SetID()"), "");
}

TEST_F(TreeRowTest, ARowUserdataOutlivesItsTree)
{
    {
        const boost::intrusive_ptr<UI_MultiColumnTree> tree(new UI_MultiColumnTree());
        const LuaMultiColumnTreeRowP parent(new LuaMultiColumnTreeRow("parent", true));
        ASSERT_EQ(tree->AppendRow(parent, nullptr), 0);
        ASSERT_EQ(tree->AppendRow(new LuaMultiColumnTreeRow("child", true), parent), 0);
        // When the block ends, the tree and the parent pointer go, and this userdata is all that
        // the test still holds.
        SetGlobal("child", parent->GetChildRow(0));
    }
    Collect();
    EXPECT_EQ(Eval("child:GetID()"), "child");
    // GetParentRow only has to return here, since its answer is not checked. Clearing child then
    // lets the last collection free the row without a tree.
    Run("child:SetID('still') child:SetNumericID(9) child:GetParentRow() child = nil");
    Collect();
}

}
