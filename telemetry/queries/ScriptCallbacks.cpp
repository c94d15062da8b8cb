// Protected calls into script functions: a native trampoline finds the function inside the protection.
#include "telemetry/queries/ScriptCallbacks.h"

#include "kernel/Tessivar.h"

namespace telemetry {

namespace {

// Upvalue 1: the table's global name or nil for a global function; upvalue 2: the function's name.
int callNamedFunction(lua_State* L)
{
    // Counted before the lookup pushes anything, so it covers the caller's arguments alone.
    const int arguments = lua_gettop(L);
    const char* function = lua_tostring(L, lua_upvalueindex(2));
    if (lua_isnil(L, lua_upvalueindex(1))) {
        lua_getglobal(L, function);
    } else {
        const char* table = lua_tostring(L, lua_upvalueindex(1));
        lua_getglobal(L, table);
        // Raised inside the protected call, so a missing table reaches the caller as a status and
        // a message.
        if (!lua_istable(L, -1))
            return luaL_error(L, "%s is not a table", table);
        lua_getfield(L, -1, function);
        // Drops the table from beneath the function, so that only the function is left above the
        // arguments.
        lua_remove(L, -2);
    }
    // lua_call expects the function below its arguments, so it moves to the bottom of this call's
    // stack.
    lua_insert(L, 1);
    lua_call(L, arguments, LUA_MULTRET);
    return lua_gettop(L);
}

int callProtected(lua_State* L, const char* table, const char* function, int arguments, int results)
{
    if (table)
        lua_pushstring(L, table);
    else
        lua_pushnil(L);
    lua_pushstring(L, function);
    lua_pushcclosure(L, callNamedFunction, 2);
    // Puts the closure beneath the arguments already pushed: with two arguments it moves to index
    // -3.
    lua_insert(L, -arguments - 1);
    return lua_pcall(L, arguments, results, 0);
}

}

int callFeedHandler(lua_State* L, const char* function, int arguments, int results)
{
    return callProtected(L, "FeedHandler", function, arguments, results);
}

int callGlobalFunction(lua_State* L, const char* function, int arguments, int results)
{
    return callProtected(L, nullptr, function, arguments, results);
}

// The text belongs to the value on the stack, so it must be used before that value is popped.
const char* scriptErrorText(lua_State* L)
{
    const char* text = lua_tostring(L, -1);
    return text ? text : "(error object is not a string)";
}

}
