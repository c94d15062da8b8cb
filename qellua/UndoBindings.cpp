// Undo actions and state restorers carried out by script tables.
#include "qellua/UndoBindings.h"

#include "qellua/ScriptCalls.h"

#include "toolkit/qelcore/utility/Strings.h"

namespace qellua::undo {

namespace {

const luaL_Reg noFunctions[] = {{nullptr, nullptr}};

// The table under the reference, when it is one, gets its method called with itself; the stack is left as it was.
void CallTableMethod(lua_State* L, int32_t reference, const char* method)
{
    // Comes before any use of L, because the state may already be closed when an undo object
    // calls.
    if (!ScriptCallsAllowed(L))
        return;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    // Anything but a table under the reference is silently passed over.
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, method);
        lua_pushvalue(L, -2);
        // The call takes the method and the table copy. If the method is missing or fails, an
        // error message remains, which the lua_settop below removes.
        lua_pcall(L, 1, 0, 0);
    }
    lua_settop(L, top);
}

// luaL_register with no functions: the global table of the name, made when missing, left on the stack.
int OpenEmptyTable(lua_State* L, const char* name)
{
    luaL_register(L, name, noFunctions);
    return 1;
}

void InitEmptyTable(lua_State* L, const char* name)
{
    const int top = lua_gettop(L);
    OpenEmptyTable(L, name);
    lua_settop(L, top);
}

// Once calls are not allowed, the reference is left alone: the registry goes with its state.
void ReleaseReference(lua_State* L, int32_t reference)
{
    if (ScriptCallsAllowed(L))
        luaL_unref(L, LUA_REGISTRYINDEX, reference);
}

}

// Keeps the main state instead of L, since L may be a coroutine that is collected while the action
// is still in the history.
LuaAction::LuaAction(bool mergesWithPrevious, bool keepsSavedState, const std::string& name,
                     const std::string& tableReference, lua_State* L)
    : Action(mergesWithPrevious, keepsSavedState, qelcore::utility::UTF8to16(name)), reference_(tableReference),
      mainState_(lua_getmainstate(L))
{
}

LuaAction::~LuaAction()
{
    if (!reference_.empty())
        ReleaseReference(mainState_, Reference());
    reference_.clear();
}

// Parses the decimal text at each use: "12" gives registry reference 12. Callers test for the
// empty text, meaning no table, before they call this.
int32_t LuaAction::Reference() const
{
    double number = 0;
    return qelcore::utility::StringToNumber(reference_, number) ? static_cast<int32_t>(number) : 0;
}

void LuaAction::InvokeAction(const char* method)
{
    if (!reference_.empty())
        CallTableMethod(mainState_, Reference(), method);
}

void LuaAction::InitLua(lua_State* L)
{
    InitEmptyTable(L, "qelUndoAction");
}

int LuaAction::OpenLua(lua_State* L)
{
    return OpenEmptyTable(L, "qelUndoAction");
}

LuaStateRestorer::LuaStateRestorer(int32_t tableReference, lua_State* L)
    : reference_(tableReference), mainState_(lua_getmainstate(L))
{
}

LuaStateRestorer::~LuaStateRestorer()
{
    // Releases the reference even when the restorer is disabled; disabling only stops the call in
    // RestoreState.
    if (reference_ > 0)
        ReleaseReference(mainState_, reference_);
    reference_ = 0;
}

void LuaStateRestorer::RestoreState()
{
    // The flag is read at each call, so a disabled restorer can be enabled again.
    if (!disabled_)
        CallTableMethod(mainState_, reference_, "restoreState");
}

void LuaStateRestorer::InitLua(lua_State* L)
{
    InitEmptyTable(L, "qelLuaStateRestorer");
}

int LuaStateRestorer::OpenLua(lua_State* L)
{
    return OpenEmptyTable(L, "qelLuaStateRestorer");
}

}
