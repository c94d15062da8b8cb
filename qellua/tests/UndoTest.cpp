// Undo actions and state restorers carried out by script tables.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/UndoBindings.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <string>

namespace qellua_tests {

namespace {

using qellua::undo::LuaAction;
using qellua::undo::LuaStateRestorer;

}

class UndoTest : public BindingsTest {
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        // Each handler appends a word to "calls", so order and number of calls can be checked.
        // Undo also records whether self is the target table itself, giving "undo true".
        Run("calls = {} "
            "target = {handleActionUndo = function(self) calls[#calls + 1] = 'undo ' .. tostring(self == target) end, "
            "handleActionRedo = function(self) calls[#calls + 1] = 'redo' end, "
            "restoreState = function(self) calls[#calls + 1] = 'restore' end}");
    }
    // A registry reference to the global table.
    int32_t Reference(const char* global)
    {
        // luaL_ref pops the value it stores, so the stack ends as it was.
        lua_getglobal(L, global);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    std::string Calls() { return Eval("table.concat(calls, ',')"); }
    // Whether the registry slot of the reference was given back (it heads the free list again).
    bool Released(int32_t reference)
    {
        // luaL_ref hands out the slot freed last, so getting the same number back means the
        // reference was freed. The value must not be nil, for which luaL_ref takes no slot. The
        // probe is freed again, and the answer is good only if no other slot was freed in between.
        lua_pushboolean(L, 1);
        const int fresh = luaL_ref(L, LUA_REGISTRYINDEX);
        luaL_unref(L, LUA_REGISTRYINDEX, fresh);
        return fresh == reference;
    }
};

TEST_F(UndoTest, AnActionCallsItsTablesMethodsWithTheTable)
{
    const int32_t reference = Reference("target");
    // The action takes the registry reference as decimal text, where the state restorer takes the
    // number itself.
    const qelundo::ActionP action(new LuaAction(false, false, "Rename", std::to_string(reference), L));
    EXPECT_EQ(action->GetActionString(), u"Rename");
    const int top = lua_gettop(L);
    action->Undo();
    action->Redo();
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(Calls(), "undo true,redo");
}

TEST_F(UndoTest, WhatIsNoTableOrHasNoMethodDoesNothing)
{
    Run("empty = {} notTable = 'text'");
    // Both globals get a valid reference, but one table lacks the handler and the other value is a
    // string.
    for (const char* global : {"empty", "notTable"}) {
        const qelundo::ActionP action(new LuaAction(false, false, "x", std::to_string(Reference(global)), L));
        action->Undo();
    }
    // The error raised in redo must neither reach the caller nor leave anything on the stack,
    // which the check at the end of the test covers.
    Run("target.handleActionRedo = function() error('dropped') end");
    const qelundo::ActionP failing(new LuaAction(false, false, "x", std::to_string(Reference("target")), L));
    failing->Undo();
    failing->Redo();
    const qelundo::ActionP none(new LuaAction(false, false, "x", "", L));
    none->Undo();
    EXPECT_EQ(Calls(), "undo true");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(UndoTest, ReferencesAreReleasedOnlyWhileCallbacksAreOn)
{
    const int32_t first = Reference("target");
    delete new LuaAction(false, false, "x", std::to_string(first), L);
    EXPECT_TRUE(Released(first));
    const int32_t second = Reference("target");
    // With callbacks off the restorer neither calls the table nor frees its reference. The inner
    // block makes it end before callbacks are switched on again; otherwise its destructor would
    // run under the wrong setting.
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(false);
    {
        const qelundo::StateRestorerP restorer(new LuaStateRestorer(second, L));
        restorer->RestoreState();
    }
    qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(true);
    // The slot stays taken, since nobody else frees it.
    EXPECT_FALSE(Released(second));
    EXPECT_EQ(Calls(), "");
}

TEST_F(UndoTest, ARestorerRestoresUnlessDisabled)
{
    const boost::intrusive_ptr<LuaStateRestorer> restorer(new LuaStateRestorer(Reference("target"), L));
    restorer->RestoreState();
    // Disabling can be undone: of the three restore calls only the middle one is dropped, hence
    // two entries.
    restorer->DisableRestorer(true);
    restorer->RestoreState();
    restorer->DisableRestorer(false);
    restorer->RestoreState();
    EXPECT_EQ(Calls(), "restore,restore");
    // Neither 0 nor -2, which is LUA_NOREF, names a table to restore, so the recorded calls stay
    // at two.
    for (int32_t none : {0, -2}) {
        const boost::intrusive_ptr<LuaStateRestorer> nothing(new LuaStateRestorer(none, L));
        nothing->RestoreState();
    }
    EXPECT_EQ(Calls(), "restore,restore");
}

TEST_F(UndoTest, InitLuaTwiceLeavesOneTable)
{
    LuaAction::InitLua(L);
    // Keeps the table of the first call, because Lua compares tables by identity: a second call
    // that built a new one would fail the comparison below.
    Run("first = qelUndoAction");
    LuaAction::InitLua(L);
    LuaStateRestorer::InitLua(L);
    LuaStateRestorer::InitLua(L);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(Eval("qelUndoAction == first and type(qelLuaStateRestorer) == 'table'"), "true");
}

}
