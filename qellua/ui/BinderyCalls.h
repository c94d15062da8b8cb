// Calling the script functions of a bindery, and the script object of a script-backed native object.
#pragma once

#include "qellua/ScriptCalls.h"
#include "qellua/ui/BoundFunction.h"
#include "qellua/ui/LuaBindery.h"

#include <string>
#include <utility>

namespace qellua::ui {

// Whether the main state may be called now with room for the values.
inline bool CanCallMainState(lua_State* main, int values)
{
    return ScriptCallsAllowed(main) && lua_checkstack(main, values) != 0;
}

// Calls the function bound under the name with the arguments push(main) pushes (returning how many), in protected
// mode, asking for `results`, when the main state has `room` free slots; read(main, succeeded) then sees what the
// call left on top. False when nothing is bound or the call was refused. The main state's stack is left as it was
// found.
template <typename Push, typename Read>
bool CallBoundOperationFor(const utility::LuaBindery& bindery, const std::string& name, int room, int results,
                           Push&& push, Read&& read)
{
    lua_State* main = bindery.GetMainState();
    if (!CanCallMainState(main, room))
        return false;
    const StackKeeper keeper(main);
    if (!bindery.FindOperation(name))
        return false;
    const int arguments = std::forward<Push>(push)(main);
    const bool succeeded = lua_pcall(main, arguments, results, 0) == 0;
    std::forward<Read>(read)(main, succeeded);
    return true;
}

// As above with at most one result: the truth of it when one is asked for; false when nothing is bound, the call
// was refused or it failed.
template <typename Push>
bool CallBoundOperation(const utility::LuaBindery& bindery, const char* name, bool wantResult, int values, Push&& push)
{
    bool result = false;
    CallBoundOperationFor(bindery, name, values + 2, wantResult ? 1 : 0, std::forward<Push>(push),
                          [&](lua_State* main, bool succeeded) {
                              result = succeeded && wantResult && lua_toboolean(main, -1) != 0;
                          });
    return result;
}

// The protected half of CallObjectMethod: (name, object, arguments...) calls object[name](object, arguments...).
int CallNamedMethod(lua_State* L);

// Calls the method of the name of the object the reference holds, with the object and the arguments push(main)
// pushes, in protected mode (the lookup too), without results. A failed call ends there; the stack is left as it
// was found.
template <typename Push>
void CallObjectMethod(lua_State* main, int32_t object, const char* name, int values, Push&& push)
{
    if (!CanCallMainState(main, values + 4))
        return;
    const StackKeeper keeper(main);
    lua_pushcfunction(main, CallNamedMethod);
    lua_pushstring(main, name);
    lua_rawgeti(main, LUA_REGISTRYINDEX, object);
    const int arguments = std::forward<Push>(push)(main);
    lua_pcall(main, 2 + arguments, 0, 0);
}

// Sets each name as a string field of the table on top of the stack, its value the name itself.
inline void SetNameConstants(lua_State* L, const char* const* names)
{
    for (; *names; ++names) {
        lua_pushstring(L, *names);
        lua_setfield(L, -2, *names);
    }
}

}
