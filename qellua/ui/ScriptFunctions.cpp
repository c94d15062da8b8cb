// Calls and references of script functions held by native code.
#include "qellua/ui/ScriptFunctions.h"

#include "qellua/ScriptCalls.h"
#include "qellua/ui/BoundFunction.h"

namespace qellua::ui {

// Turns the function on top of a Lua stack into an integer registry reference that native code can
// keep, call later through the main state, and release while script calls are allowed.
int32_t ReferenceTop(lua_State* L)
{
    WatchForClose(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void ReleaseReference(lua_State* main, int32_t reference)
{
    if (ScriptCallsAllowed(main))
        luaL_unref(main, LUA_REGISTRYINDEX, reference);
}

void CallScriptTimer(lua_State* main, int32_t reference)
{
    CallBoundFunction({main, reference}, false, 0, [](lua_State*) { return 0; });
}

}
