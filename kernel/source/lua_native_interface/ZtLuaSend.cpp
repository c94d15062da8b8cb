// Method lookup and send.
#include "kernel/source/lua_native_interface/ZtLuaSend.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/ZtLuaCache.h"
#include "kernel/source/lua_native_interface/ZtLuaStack.h"
#include "kernel/source/lua_native_interface/ZtLuaTable.h"

#include <lauxlib.h>

#include <string>

namespace {

// The found value on top replaces the name below it, or both go.
int replaceName(lua_State* L)
{
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return 0;
    }
    // The value moves into the name's slot, so a successful lookup leaves the stack height
    // unchanged.
    lua_replace(L, -2);
    return 1;
}

// Pushes the metatable's "__hasmethods" value when the object has one that is not nil.
bool pushMethodTable(lua_State* L, int objectIndex)
{
    // Nothing is pushed for an object without a metatable, so there is nothing to pop on this
    // path.
    if (!lua_getmetatable(L, objectIndex))
        return false;
    lua_getfield(L, -1, "__hasmethods");
    lua_remove(L, -2);
    if (!lua_isnil(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

int send(lua_State* L, int inCount, int outCount, const char* nameForMessages)
{
    const int msgIndex = lua_gettop(L);
    ZT_LUA_REQUIRE(L, 0 <= inCount);
    // The object and the name need a slot each besides the arguments.
    ZT_LUA_REQUIRE(L, 2 + inCount <= msgIndex);
    if (lua_type(L, msgIndex) != LUA_TSTRING)
        luaL_typerror(L, msgIndex, "message identifier");
    // With two arguments and the name at 6, the arguments are at 4 and 5 and the object at 3.
    const int objectIndex = msgIndex - inCount - 1;
    if (!ZtLua_getMethod(L, objectIndex))
        ZtLua_errorText(L, "method not found: %s", nameForMessages);
    // The method takes the object's slot and pushes the object and arguments up by one, which
    // makes the object the first argument of the call.
    lua_insert(L, objectIndex);
    lua_call(L, inCount + 1, outCount);
    return lua_gettop(L) - objectIndex + 1;
}

}

int ZtLua_getMethod(lua_State* L, int objectIndex)
{
    // Negative indices count with the name on top, so the object directly below it is -2. They are
    // made absolute before further pushes move them.
    objectIndex = ZtLua_normalize(L, objectIndex);
    luaL_checkstack(L, 3, "method lookup");
    if (pushMethodTable(L, objectIndex)) {
        // The lookup consumes a copy of the name, while the original stays below for replaceName.
        // A name absent from the method table ends the search: the object's own fields are not
        // tried after it.
        lua_pushvalue(L, -2);
        ZtLua_getTable(L, -2);
        lua_remove(L, -2);
    } else {
        lua_pushvalue(L, -1);
        ZtLua_getTable(L, objectIndex);
    }
    return replaceName(L);
}

int ZtLua_getMethodByName(lua_State* L, int objectIndex, const char* name)
{
    objectIndex = ZtLua_normalize(L, objectIndex);
    luaL_checkstack(L, 1, "method lookup");
    lua_pushstring(L, name);
    return ZtLua_getMethod(L, objectIndex);
}

int ZtLua_stackSend(lua_State* L, int inCount, int outCount)
{
    return send(L, inCount, outCount, "< unknown >");
}

int ZtLua_send_imp(lua_State* L, const char* name, size_t length, int inCount, int outCount)
{
    ZtLua_pushCachedLiteral_imp(L, name, length);
    // The copy gives the message a terminated string of exactly the given length. A null name has
    // pushed nil, which send refuses as a message identifier.
    return send(L, inCount, outCount, name ? std::string(name, length).c_str() : "< unknown >");
}
