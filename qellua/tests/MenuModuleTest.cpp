// The menus module: items by index and id, checks, radios, enablement, submenus and their lifetime, and popups
// answered by the responder.
#include "qellua/tests/ControlsFixture.h"

#include "toolkit/qelui/dialogs/DialogResponder.h"
#include "toolkit/qelui/utility/OSMenu.h"

namespace qellua_tests {

namespace {

namespace qd = qelui::dialogs;

// Gives each test the menus module as the global M on top of the controls fixture, and takes away
// any dialog responder before the fixture's state goes. The tests drive menus from Lua, then read
// the result through Lua again or through the native menu inside the userdata.
class MenuTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        Run("M = require 'qellua.OSMenu'");
    }
    void TearDown() override
    {
        // A responder may hold references to locals of the test body, which are gone by now, so it
        // must not outlive the test.
        qd::SetDialogResponder({});
        ControlsTest::TearDown();
    }
};

}

TEST_F(MenuTest, ItemsAreEditedByIndexAndById)
{
    // AppendItem returns the new index. The separator takes index 2, so 'Opens' gets 3. Inserting
    // at 1 then shifts the rest, giving First, Inserted, Second, separator, Opens. A submenu may
    // stand after the id or in its place.
    Run(R"(
        m = M.CreateOSMenu()
        sub = M.CreateOSMenu()
        sub:AppendItem('Inner', 30)
        i0 = m:AppendItem('First', 10)
        i1 = m:AppendItem('Second', 20, sub)
        m:AppendSeparator()
        i3 = m:AppendItem('Opens', sub)
        m:InsertItem(1, 'Inserted', 15)
    )");
    EXPECT_EQ(Eval("i0 .. i1 .. i3 .. m:Size()"), "0135");
    EXPECT_EQ(Eval("m:GetText(1) .. m:GetText(2) .. tostring(m:IsItemSeparator(3)) .. tostring(m:IsItemSeparator(0))"),
              "InsertedSecondtruefalse");
    // Id 20 is now at index 2 because of the insertion, and the radio mark goes to 'Opens' at 4.
    Run("m:SetItemChecked(0) m:SetItemIDChecked(20) m:SetItemRadioChecked(4) m:SetItemEnabled(1, false)");
    Run("m:SetItemID(1, 16) m:SetItemEnabled(0, false, 'extra')");
    lua_getglobal(L, "m");
    // The userdata holds a smart pointer. The raw pointer taken from it stays good after the pop
    // because the global m keeps the menu.
    const auto* menu = static_cast<qelui::utility::OSMenuP*>(lua_touserdata(L, -1))->get();
    lua_pop(L, 1);
    EXPECT_TRUE(menu->IsItemChecked(0));
    EXPECT_TRUE(menu->IsItemChecked(2));
    EXPECT_TRUE(menu->IsItemRadioChecked(4));
    EXPECT_FALSE(menu->IsItemEnabled(1));
    // The flag counts only with exactly three arguments.
    EXPECT_TRUE(menu->IsItemEnabled(0));
    EXPECT_EQ(menu->GetItemID(1), 16);
    // Removing id 16 takes out 'Inserted' and removing index 0 takes out 'First', which leaves
    // Second, separator, Opens: size 3 with 'Second' in front.
    Run("m:SetItemChecked(0, false) m:SetItemIDChecked(20, false) m:RemoveItemID(16) m:RemoveItem(0)");
    EXPECT_FALSE(menu->IsItemChecked(1));
    EXPECT_EQ(Eval("m:Size() .. m:GetText(0)"), "3Second");
}

TEST_F(MenuTest, SubmenusOutliveTheirParentAndAbsentOnesDiffer)
{
    // sub is local to this chunk and m is released, so after the collection only fetched can keep
    // the inner menu alive.
    Run(R"(
        m = M.CreateOSMenu()
        local sub = M.CreateOSMenu()
        sub:AppendItem('Inner', 30)
        m:AppendItem('Plain', 1)
        m:AppendItem('Later', 2)
        m:SetItemIDSubMenu(2, sub)
        fetched = m:GetItemSubMenu(1)
        m:Release()
        collectgarbage()
    )");
    EXPECT_EQ(Eval("fetched:Size() .. fetched:GetText(0)"), "1Inner");
    Run("m = M.CreateOSMenu() m:AppendItem('Plain', 1)");
    // An item without a submenu gives no value at all, not even nil, while GetMenuItem gives an
    // empty menu for the same item.
    EXPECT_EQ(Eval("select('#', m:GetItemSubMenu(0))"), "0");
    EXPECT_EQ(Eval("m:GetMenuItem(0):Size()"), "0");
    // A released menu answers nothing and changes nothing.
    Run("m:Release()");
    // Counts cannot be negative, so a sum of 0 proves that each of the six calls returned nothing.
    EXPECT_EQ(Eval("select('#', m:Size()) + select('#', m:GetText(0)) + select('#', m:GetItemSubMenu(0)) + "
                   "select('#', m:GetMenuItem(0)) + select('#', m:AppendItem('x', 1)) + select('#', m:IsItemSeparator(0))"),
              "0");
    // These calls must pass without raising an error, also when a live submenu is handed to the
    // dead menu.
    Run("m:SetItemChecked(0) m:InsertItem(0, 'x', 1) m:AppendSeparator() m:RemoveItem(0) m:SetItemIDSubMenu(1, fetched)");
    EXPECT_EQ(Eval("tostring(fetched):match('^OSMenu%(') ~= nil"), "true");
}

TEST_F(MenuTest, PopupsAreAnsweredByTheResponderAndCancelWithZero)
{
    std::vector<qd::DialogKind> kinds;
    std::vector<int32_t> sizes;
    int32_t answer = 20;
    // Records each request, with -1 for one without a menu, and replies with the current answer.
    // An answer of 0 stands for a cancelled popup.
    qd::SetDialogResponder([&](const qd::DialogRequest& request) {
        kinds.push_back(request.kind);
        sizes.push_back(request.menu ? request.menu->Size() : -1);
        qd::DialogAnswer reply;
        reply.accepted = answer != 0;
        reply.response = answer;
        return reply;
    });
    Run("m = M.CreateOSMenu() m:AppendItem('One', 10) m:AppendItem('Two', 20) view = qc.NewSubView()");
    EXPECT_EQ(Eval("M.UI_DoPopupMenu(m, view, {left = 0, top = 0, width = 10, height = 0})"), "20");
    answer = 0;
    EXPECT_EQ(Eval("M.UI_DoContextMenu(m, view, {x = 3, y = 4})"), "0");
    // A released menu and a control without a node show nothing.
    answer = 10;
    // The answer is now 10, so a result of 0 below cannot have come from the responder.
    Run("dead = M.CreateOSMenu() dead:Release() gone = qc.NewSubView() gone:Release()");
    EXPECT_EQ(Eval("M.UI_DoPopupMenu(dead, view, {left = 0, top = 0, width = 0, height = 0})"), "0");
    EXPECT_EQ(Eval("M.UI_DoContextMenu(m, gone, {x = 0, y = 0})"), "0");
    // Two entries for four calls: the released menu and the released control never got as far as
    // the responder.
    EXPECT_EQ(kinds, (std::vector<qd::DialogKind>{qd::DialogKind::PopupMenu, qd::DialogKind::ContextMenu}));
    EXPECT_EQ(sizes, (std::vector<int32_t>{2, 2}));
    // A number in place of the control is an error, unlike a released control, which is quietly
    // accepted.
    EXPECT_NE(Error("M.UI_DoPopupMenu(m, 5, {left = 0, top = 0, width = 0, height = 0})"), "");
}

}
