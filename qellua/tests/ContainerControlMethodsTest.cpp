// Script methods of tab wells, scroll views and top-level windows, and the tab well's script function of tab
// actions.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/LuaUI_TabWell.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/controls/UI_ScrollView.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <string>

namespace qellua_tests {

namespace {

namespace controls = qelui::controls;
using qellua::ui::LuaUI_TabWell;

// Calls the script methods of tab wells, scroll views and windows, and checks the effect either
// from Lua or on the toolkit object behind the global, which ControlOf returns. The tab tests
// start from WellWithTabs, which puts a fresh three-tab well into the global "w". Tab actions go
// the other way: the test dispatches them in C++ and a script function records them. Errors are
// compared too, and this text is the whole message expected when a control of the wrong class is
// passed.
const char* const kConversion = "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.";

class ContainerControlMethodsTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // Scripts below read fields such as r.left and s.x from the rectangles and points that the
        // controls hand back.
        Run("require 'vellam.PointF32' require 'vellam.RectF32'");
    }

    // A tab well "w" with the tabs a, b and c.
    LuaUI_TabWell& WellWithTabs()
    {
        // Lua's ipairs counts from 1 and tab indexes from 0, hence i - 1: a is 0, b is 1, c is 2.
        Run("w = qc.NewTabWell() for i, name in ipairs{'a', 'b', 'c'} do w:AddTab(i - 1, name, false, false) end");
        return *ControlOf<LuaUI_TabWell>("w");
    }
};

}

TEST_F(ContainerControlMethodsTest, TabsByIndexAndWhatIsOutsideThem)
{
    // The script runs first, then the expression is evaluated and its result compared as text.
    struct Case {
        const char* script;
        const char* expression;
        const char* expected;
    };
    // An index outside the tabs gives no value at all, not nil, which select('#') tells apart.
    // 2^40 must count as outside: cut to 32 bits it would become 0 and find tab a. AddTab clamps
    // instead, so 99 appends at index 3 and -5 inserts at 0, while RemoveTab and UpdateTabName
    // ignore an index that is out of range.
    const Case cases[] = {
        {"", "w:GetTabItemText(0) .. w:GetTabItemText(2)", "ac"},
        {"", "select('#', w:GetTabItemText(3))", "0"},
        {"", "select('#', w:GetTabItemText(-1))", "0"},
        {"", "select('#', w:GetTabItemText(0 / 0))", "1"},
        {"", "select('#', w:GetTabItemText(2^40))", "0"},
        {"w:AddTab(99, 'z', false, false)", "w:GetTabItemText(3)", "z"},
        {"w:AddTab(-5, 'z', false, false)", "w:GetTabItemText(0)", "z"},
        {"w:RemoveTab(1)", "w:GetTabItemText(1)", "c"},
        {"w:RemoveTab(3) w:RemoveTab(-1)", "w:GetTabItemText(2)", "c"},
        {"w:UpdateTabName(1, 'B') w:UpdateTabName(3, 'X') w:UpdateTabName(-1, 'X')", "w:GetTabItemText(1)", "B"},
        {"w:UpdateTabToolTip(7, 'tip')", "w:GetTabScrollbarHeight()", "0"},
        {"", "w.kTabItemAction_Close + w.kTabItemAction_WheelScroll", "14"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.script) + " | " + test.expression);
        // Each row gets a new well, so a tab added or removed in one row cannot shift the indexes
        // of the next.
        WellWithTabs();
        Run(test.script);
        EXPECT_EQ(Eval(test.expression), test.expected);
    }
}

TEST_F(ContainerControlMethodsTest, FrontTabFlagsAndLook)
{
    LuaUI_TabWell& well = WellWithTabs();
    // Only the first call takes effect; -1, 3 and 2^31 lie outside the three tabs and leave the
    // front tab as it was.
    Run("w:SetFrontmost(1) w:SetFrontmost(-1) w:SetFrontmost(3) w:SetFrontmost(2^31)");
    EXPECT_EQ(well.GetFrontmost(), 1);
    // The fraction is cut off, not rounded: 2.7 selects tab 2, where rounding would give 3 and be
    // ignored.
    Run("w:SetFrontmost(2.7)");
    EXPECT_EQ(well.GetFrontmost(), 2);

    // The toolkit gets first, second, false, fourth.
    Run("w:AddTab(0, 'x', true, 1, nil) w:AddTab(0, 'y', false, nil, 'flyout')");
    // Both tabs were inserted at 0, so y has pushed x to index 1. The flags follow Lua truth: the
    // number 1 and the string 'flyout' count as true, nil as false.
    EXPECT_TRUE(well.GetTabItem(1)->IsClosable());
    EXPECT_TRUE(well.GetTabItem(1)->IsLockable());
    EXPECT_FALSE(well.GetTabItem(1)->HasFlyout());
    EXPECT_FALSE(well.GetTabItem(0)->IsClosable());
    EXPECT_TRUE(well.GetTabItem(0)->HasFlyout());
    // Method calls count arguments after self.
    EXPECT_NE(Error("w:AddTab(0, nil, false, false)").find("bad argument #2 to 'AddTab'"), std::string::npos);

    Run("w:SetShowTabsOnly(true) w:SetIndicateFocus(true)");
    EXPECT_TRUE(well.GetShowTabsOnly());
    EXPECT_TRUE(well.GetIndicateFocus());
    // Leaving the argument out clears the flag rather than keeping or toggling it.
    Run("w:SetShowTabsOnly() w:SetIndicateFocus()");
    EXPECT_FALSE(well.GetShowTabsOnly());
    EXPECT_FALSE(well.GetIndicateFocus());

    Run("f = qc.NewTabWell(true)");
    EXPECT_TRUE(ControlOf<LuaUI_TabWell>("f")->GetFlag());
}

TEST_F(ContainerControlMethodsTest, TabActionsReachTheScriptFunction)
{
    LuaUI_TabWell& well = WellWithTabs();
    // Before any function is set, actions do nothing.
    well.DispatchTabItemAction(0, 1, nullptr);
    Run("calls = {} w:SetTabItemActionFunction(function(...) calls[#calls + 1] = {...} end)");
    // With a null rectangle the function sees only the action and the tab index.
    well.DispatchTabItemAction(LuaUI_TabWell::kTabItemAction_Click, 1, nullptr);
    const qelcore::geom::Rect32 rect{4, 0, 60, 22};
    well.DispatchTabItemAction(LuaUI_TabWell::kTabItemAction_ContextMenu, 2, &rect);
    // The second call carries the rectangle as a third argument, with fields matching the C++
    // values 4, 60 and 22.
    Run("assert(#calls == 2) "
        "assert(select('#', unpack(calls[1])) == 2 and calls[1][1] == 0 and calls[1][2] == 1) "
        "local r = calls[2][3] "
        "assert(calls[2][1] == 10 and calls[2][2] == 2 and r.left == 4 and r.width == 60 and r.height == 22)");

    // A raising function is dropped each time; the well goes on.
    Run("w:SetTabItemActionFunction(function() calls.failed = (calls.failed or 0) + 1 error('no') end)");
    // The height is taken before two failing dispatches, so an error message left on the stack by
    // either would show.
    const int top = lua_gettop(L);
    well.DispatchTabItemAction(0, 0, nullptr);
    well.DispatchTabItemAction(0, 0, nullptr);
    EXPECT_EQ(lua_gettop(L), top);
    // A count of 2 shows that the function stays set after it has raised once.
    EXPECT_EQ(Eval("calls.failed"), "2");
}

// The function set from a coroutine runs on the main state after the coroutine is dead, and a replaced function is
// released.
TEST_F(ContainerControlMethodsTest, TabActionFunctionOutlivesItsCoroutineAndIsReleasedWhenReplaced)
{
    LuaUI_TabWell& well = WellWithTabs();
    // The table has weak keys, so its entry for f vanishes once nothing else refers to the
    // function, which makes next(held) a probe for its release. In Lua 5.1 coroutine.running()
    // returns nil on the main state, which is how f records where it was called.
    Run("held = setmetatable({}, {__mode = 'k'}) "
        "local co = coroutine.create(function() "
        "  local f = function(action, index) got = index; inMain = coroutine.running() == nil end "
        "  held[f] = true w:SetTabItemActionFunction(f) end) "
        "assert(coroutine.resume(co)) assert(coroutine.status(co) == 'dead') co = nil collectgarbage()");
    well.DispatchTabItemAction(0, 2, nullptr);
    EXPECT_EQ(Eval("got"), "2");
    EXPECT_EQ(Eval("inMain"), "true");
    // Two collections are made because what a finaliser lets go of in the first can be reclaimed
    // only in the second.
    Run("w:SetTabItemActionFunction(function() end) collectgarbage() collectgarbage() assert(next(held) == nil)");
    // Released with the well too.
    Run("local f = function() end held[f] = true w:SetTabItemActionFunction(f) f = nil "
        "w:Release() w = nil collectgarbage() collectgarbage() assert(next(held) == nil)");
}

TEST_F(ContainerControlMethodsTest, TabActionFunctionNeedsTheScriptTabWell)
{
    // This is the toolkit's own class, not LuaUI_TabWell. It gets the same script methods, but
    // setting an action function raises the conversion error, while AddTab and GetTabItemText work
    // as usual.
    const boost::intrusive_ptr<controls::UI_TabWell> plain(new controls::UI_TabWell(nullptr));
    ASSERT_NE(qellua::ui::LuaControlWrapperFactory(plain, L), nullptr);
    lua_setglobal(L, "p");
    EXPECT_EQ(Error("p:SetTabItemActionFunction(print)"), kConversion);
    Run("p:AddTab(0, 'a', false, false) assert(p:GetTabItemText(0) == 'a')");
    WellWithTabs();
    EXPECT_NE(Error("w:SetTabItemActionFunction(1)").find("bad argument #1 to 'SetTabItemActionFunction'"),
              std::string::npos);
    // A released well reads no argument.
    Run("w:Release() w:SetTabItemActionFunction()");
}

// In the scrolling steps the view is 100 wide over content of 500 by 400. A minimal scroll moves
// just far enough for the target's right edge, 200 + 10 = 210, to meet the right edge of the
// viewed area. With the flag given as nil, the target's corner (200, 20) becomes the corner of the
// viewed area instead.
TEST_F(ContainerControlMethodsTest, ScrollViewContentAndScrolling)
{
    Run("content = qc.NewSubView() content:UI_SetNodeID('content') "
        "v = qc.NewScrollView(0, content) v:UI_SetLocalRectF{left = 0, top = 0, width = 100, height = 100} "
        "v:SetContentRectF{left = 0, top = 0, width = 500, height = 400} "
        "assert(v:GetContentView():UI_GetNodeID() == 'content') "
        "local r = v:GetContentRectF() assert(r.width == 500 and r.height == 400) "
        "assert(v:GetViewableRectF().width < 100) "
        "assert(v:GetScrollBarX():GetDefaultSize() == v:GetScrollBarY():GetDefaultSize())");
    // Minimal unless the flag is given as false, nil included.
    Run("v:ScrollIntoView{left = 200, top = 0, width = 10, height = 10} "
        "local seen = v:GetViewedContentRectF() assert(seen.left + seen.width == 210, seen.left) "
        "v:ScrollIntoView({left = 200, top = 20, width = 10, height = 10}, nil) "
        "seen = v:GetViewedContentRectF() assert(seen.left == 200 and seen.top == 20)");
    // The sum of the three counts is 0 only if each setter returns nothing. The values 2, 0.5 and
    // 12.5 are exact in binary, so comparing with == holds.
    Run("v:SetScale{x = 2, y = 0.5} local s = v:GetScale() assert(s.x == 2 and s.y == 0.5) "
        "v:SetScrollBarSize(12.5) assert(v:GetScrollBarSize() == 12.5) "
        "assert(select('#', v:Update()) + select('#', v:SetScale{x = 1, y = 1}) + "
        "select('#', v:SetScrollBarSize(15)) == 0)");
    // The height is missing: a rectangle table must be complete, and no default is filled in.
    EXPECT_NE(Error("v:SetContentRectF{left = 0, top = 0, width = 5}"), "");
    // Content that is no sub view gives an empty content view of the scroll view's own.
    Run("w = qc.NewScrollView(qc.ScrollBarFlag_Scroll_Y, qc.NewPopupViewContainer()) "
        "assert(w:GetContentView():UI_GetNodeID() ~= 'content')");
    // A string is refused outright, unlike the window above, which is a control of another kind
    // and is merely not used as content.
    EXPECT_EQ(Error("qc.NewScrollView(0, 'content')"), "Bad user data");
}

TEST_F(ContainerControlMethodsTest, WindowFrameAndOwner)
{
    Run("a = qc.NewPopupViewContainer() b = qc.NewPopupViewContainer() "
        "a:UI_SetGlobalStructureRect{left = 10, top = 20, width = 300, height = 200} "
        "local r = a:UI_GetGlobalStructureRect() "
        "assert(r.left == 10 and r.top == 20 and r.width == 300 and r.height == 200)");
    auto& a = *ControlOf<qelui::ui::OS_Window>("a");
    auto* b = ControlOf<qelui::ui::OS_Window>("b");
    Run("a:SetOwner(b)");
    EXPECT_EQ(a.GetOwner(), b);
    // No argument clears the owner, and so does a value that is no userdata, such as the string
    // 'b' below.
    Run("a:SetOwner()");
    EXPECT_EQ(a.GetOwner(), nullptr);
    Run("a:SetOwner(b) a:SetOwner('b')");
    EXPECT_EQ(a.GetOwner(), nullptr);
    // A released window counts as no owner: passing it clears the earlier one without an error.
    Run("a:SetOwner(b) b:Release() a:SetOwner(b)");
    EXPECT_EQ(a.GetOwner(), nullptr);
    // Userdata is checked in two steps with different messages: a control that is no window fails
    // the conversion, while a userdata that is no control at all, such as a file handle, is bad
    // user data.
    EXPECT_EQ(Error("a:SetOwner(qc.NewSubView())"), kConversion);
    EXPECT_EQ(Error("a:SetOwner(io.stdout)"), "Bad user data");
    EXPECT_NE(Error("a:UI_SetGlobalStructureRect{left = 1}"), "");
}

}
