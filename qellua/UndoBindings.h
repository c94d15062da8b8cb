// Script objects in the undo history: an action whose undo and redo are methods of a script table, and a state
// restorer whose restore step is one.
#pragma once

#include "toolkit/qelundo/Action.h"

#include "kernel/Tessivar.h"

#include <string>

namespace qellua::undo {

class LuaAction : public qelundo::Action {
public:
    // tableReference: the registry reference of the script table in decimal, or empty for none; it is released
    // when the action goes.
    LuaAction(bool mergesWithPrevious, bool keepsSavedState, const std::string& name, const std::string& tableReference,
              lua_State* L);
    ~LuaAction() override;

    // Calls the table's method with the table as its one argument; errors are dropped.
    void InvokeAction(const char* method);

    // Creates (or reuses) the empty global table "qelUndoAction"; the second form leaves it on the stack and returns 1.
    static void InitLua(lua_State* L);
    static int OpenLua(lua_State* L);

protected:
    void RedoSelf() override { InvokeAction("handleActionRedo"); }
    void UndoSelf() override { InvokeAction("handleActionUndo"); }

private:
    int32_t Reference() const;

    std::string reference_;
    lua_State* mainState_;
};

class LuaStateRestorer : public qelundo::StateRestorer {
public:
    // A reference of 0 or below is none; the reference is released when the restorer goes.
    LuaStateRestorer(int32_t tableReference, lua_State* L);
    ~LuaStateRestorer() override;

    // Calls the table's "restoreState" with the table as its one argument, unless disabled.
    void RestoreState() override;
    void DisableRestorer(bool disabled) { disabled_ = disabled; }

    // The same as LuaAction's for the global table "qelLuaStateRestorer".
    static void InitLua(lua_State* L);
    static int OpenLua(lua_State* L);

private:
    int32_t reference_;
    bool disabled_ = false;
    lua_State* mainState_;
};

}
