// Calls and references of script functions held by native code.
#include "qellua/ui/ScriptFunctions.h"

#include "qellua/ScriptCalls.h"

namespace qellua::ui {

int32_t ReferenceTop(lua_State* L) { return luaL_ref(L, LUA_REGISTRYINDEX); }

void ReleaseReference(lua_State* main, int32_t reference)
{
    if (ScriptCallsAllowed())
        luaL_unref(main, LUA_REGISTRYINDEX, reference);
}

bool CallScriptTimer(lua_State* main, int32_t reference)
{
    if (!ScriptCallsAllowed() || !lua_checkstack(main, 2))
        return false;
    const StackTopGuard guard(main);
    lua_rawgeti(main, LUA_REGISTRYINDEX, reference);
    lua_pcall(main, 0, 0, 0);
    return true;
}

}
