// The control userdata's identity check, the method frame and the wrapper's hold on its node.
#include "qellua/tests/ControlsFixture.h"

#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/ui/UI_SubView.h"

#include <string>

namespace qellua_tests {

namespace {

using qelui::ui::UI_NodeP;

// Compared in full, key and default text together, because scripts receive the message
// untranslated.
const char* const invalidTypeConversion = "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.";

}

TEST_F(ControlsTest, WhatIsNoControlUserdataIsBadUserData)
{
    // Taken as a plain function, the method can be called with any value as its self.
    Run("getNodeID = qc.NewSubView().UI_GetNodeID");
    // The last three are userdata too: one without a metatable, one with an empty metatable and
    // one with the metatable of Lua's files. Being userdata is therefore not enough to pass.
    for (const char* value : {"42", "'text'", "{}", "newproxy()", "newproxy(true)", "io.stdout"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Error(std::string("getNodeID(") + value + ")"), "Bad user data");
    }
}

TEST_F(ControlsTest, AControlOfAnotherClassGivesExactlyTheConversionKey)
{
    Run("node = qc.NewCheckbox() plain = qc.NewSubView()");
    // The sub view is a valid control, but the method belongs to the checkbox's class, so the
    // failure is about the class and not about the userdata.
    EXPECT_EQ(Error("node.SetLabelText(plain, 'x')"), invalidTypeConversion);
    EXPECT_EQ(Error("node.SetEnabled(plain)"), invalidTypeConversion);
    EXPECT_EQ(Error("plain.GetLayoutBinding(qc.NewPopupViewContainer())"), invalidTypeConversion);
    EXPECT_EQ(Error("node:SetLabelText('fine') assert(node:GetLabelText() == 'fine')"), "");
}

TEST_F(ControlsTest, WithoutWrapperOrNodeMethodsGiveNothing)
{
    // The node is lost in two ways: by Release, and by running the finaliser by hand while the
    // global still refers to the userdata.
    Run("released = qc.NewStaticText() released:Release() "
        "collected = qc.NewStaticText() getmetatable(collected).__gc(collected)");
    for (const char* control : {"released", "collected"}) {
        SCOPED_TRACE(control);
        const std::string self = control;
        EXPECT_EQ(Eval("select('#', " + self + ":UI_GetLocalRectF())"), "0");
        EXPECT_EQ(Eval("select('#', " + self + ":GetLabelText())"), "0");
        EXPECT_EQ(Eval("select('#', " + self + ":UI_InstallTimer(1, print))"), "0");
        // Arguments are not even read.
        EXPECT_EQ(Error(self + ":UI_SetNodeID()"), "");
        // Releasing again does nothing and raises nothing.
        EXPECT_EQ(Error(self + ":Release()"), "");
    }
}

TEST_F(ControlsTest, TheNodeHeldForAMethodIsFreedWhenItsArgumentsRaise)
{
    // The test's own pointer is one reference and the wrapper's is the second, hence the count of
    // 2 below.
    const UI_NodeP node(new qelui::ui::UI_SubView());
    qellua::ui::LuaControlWrapperFactory(node, L);
    lua_setglobal(L, "view");
    ASSERT_EQ(node->GetRefCount(), 2);
    // A Lua error can leave a C function without running C++ destructors, so a reference taken for
    // the call could leak. The count checked after these calls would then be above 2.
    EXPECT_NE(Error("view:UI_SetNodeID({})"), "");
    EXPECT_NE(Error("view:ChildGet('many')"), "");
    EXPECT_NE(Error("view:UI_InstallTimer(1, 2)"), "");
    // The view has no children, so ChildGet(1) supplies no control and ChildPushBack refuses its
    // argument.
    EXPECT_EQ(Error("view:ChildPushBack(view:ChildGet(1))"), "Bad user data");
    EXPECT_EQ(Error("qc.NewCheckbox().SetEnabled(view)"), invalidTypeConversion);
    EXPECT_EQ(node->GetRefCount(), 2);
    Run("view:Release()");
    EXPECT_EQ(node->GetRefCount(), 1);
}

// Policy names are compared exactly: any other text, another letter case too, is the default.
TEST_F(ControlsTest, DrawCachePoliciesByName)
{
    const UI_NodeP node(new qelui::ui::UI_SubView());
    qellua::ui::LuaControlWrapperFactory(node, L);
    lua_setglobal(L, "view");
    const std::pair<const char*, int> policies[] = {
        {"never", 1}, {"always", 2}, {"always_as_bitmap", 3}, {"NEVER", 0}, {"", 0}, {"always ", 0}};
    for (const auto& [name, policy] : policies) {
        SCOPED_TRACE(name);
        // A value outside the table is set first, so an unknown name must really write 0 and not
        // just leave the old policy standing.
        node->UI_SetDrawCachePolicy(9);
        Run(std::string("view:UI_SetDrawCachePolicy('") + name + "')");
        EXPECT_EQ(node->UI_GetDrawCachePolicy(), policy);
    }
}

}
