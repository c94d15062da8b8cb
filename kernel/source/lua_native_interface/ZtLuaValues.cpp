// Value helpers for native modules.
#include "kernel/source/lua_native_interface/ZtLuaValues.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/UserdataTags.h"
#include "kernel/source/lua_native_interface/ZtLuaStack.h"

#include "lkernel.h"

#include <cstring>

namespace {

// Extends the VM's type checks with native objects, userdata recognised by their tag, and adds
// small argument, copy and table helpers. One tag test serves the type query, the type name and
// the type check, so the three agree on what a native object is. Failed checks raise Lua errors
// instead of returning a status. The helpers that copy values or fill tables resolve relative
// indices first, because their own pushes would shift them.
bool isNativeObject(lua_State* L, int index)
{
    return kernel::userdataTag(L, index) == kernel::nativeObjectTag;
}

// A new table with the same pairs (raw) and the same metatable.
void copyTable(lua_State* L, int index)
{
    // Room for the copy, the current key, its value and a second key. The index must be absolute,
    // since the stack grows during the loop.
    luaL_checkstack(L, 4, "shallow copy");
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // lua_next needs the key again for its next step, so a duplicate is stored. The stack
        // becomes copy, key, key, value, which puts the copy at -4 for lua_rawset.
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
    // The metatable is shared, not copied, as are tables nested in the values.
    if (lua_getmetatable(L, index))
        lua_setmetatable(L, -2);
}

}

int ZtLua_type(lua_State* L, int index)
{
    if (index == 0) {
        ZT_LUA_REQUIRE_AS(L, lua_gettop(L) == 0, "lua_gettop( L ) == 0");
        return LUA_TNONE;
    }
    return isNativeObject(L, index) ? ZT_LUA_TNATIVEOBJECT : lua_type(L, index);
}

const char* ZtLua_typename(lua_State* L, int index)
{
    return isNativeObject(L, index) ? "native object" : lua_typename(L, lua_type(L, index));
}

void* ZtLua_checkType(lua_State* L, int index, int type, const char* typeName)
{
    if (type == ZT_LUA_TNATIVEOBJECT) {
        if (!isNativeObject(L, index))
            luaL_typerror(L, index, typeName ? typeName : "native object");
        return lua_touserdata(L, index);
    }
    // Keeps luaL_checktype to real VM types; the native object type lies below this range and was
    // handled above.
    if (type < LUA_TNONE || type > LUA_TTHREAD)
        luaL_typerror(L, index, "unknown type");
    if (!typeName)
        luaL_checktype(L, index, type);
    else if (lua_type(L, index) != type)
        luaL_typerror(L, index, typeName);
    return nullptr;
}

// Judged by basic type alone: strings do not count, and userdata counts even without an __index.
int ZtLua_isIndexable(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TTABLE || type == LUA_TUSERDATA;
}

int ZtLua_isAny(lua_State* L, int index)
{
    return index != 0 && lua_type(L, index) != LUA_TNONE;
}

void ZtLua_checkAny(lua_State* L, int index)
{
    // luaL_checkany names the argument by number in its error, so a relative index is made
    // positive first.
    const int nIndex = ZtLua_normalize(L, index);
    ZT_LUA_REQUIRE(L, nIndex > 0);
    luaL_checkany(L, nIndex);
}

int ZtLua_popNil(lua_State* L)
{
    if (!lua_isnil(L, -1))
        return 0;
    lua_pop(L, 1);
    return 1;
}

int ZtLua_equalsString(lua_State* L, int index, const char* s)
{
    ZT_LUA_REQUIRE(L, s);
    // Numbers are turned away here, because lua_tolstring would convert them to strings in place.
    if (lua_type(L, index) != LUA_TSTRING)
        return 0;
    size_t length = 0;
    const char* value = lua_tolstring(L, index, &length);
    return length == std::strlen(s) && std::memcmp(value, s, length) == 0;
}

// Numbers give 0, not the length of their text, because only real strings reach lua_objlen.
size_t ZtLua_strlen(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TSTRING ? lua_objlen(L, index) : 0;
}

void ZtLua_warnParameterCount(lua_State* L, int expectedCount)
{
    ZT_LUA_REQUIRE(L, 0 <= expectedCount);
    const int received = lua_gettop(L);
    if (received < expectedCount)
        ZtLua_errorText(L, "Insufficent parameters. Wanted %d, received %d.", expectedCount, received);
    // With 2 expected, a third argument is dropped here, while a single one has already raised the
    // error above.
    lua_settop(L, expectedCount);
}

int ZtLua_shallowCopy(lua_State* L, int index)
{
    index = ZtLua_normalize(L, index);
    // Index 0 is not valid for lua_type, so it is treated as none and pushes nothing.
    switch (index == 0 ? LUA_TNONE : lua_type(L, index)) {
    case LUA_TTABLE:
        copyTable(L, index);
        return 1;
    case LUA_TNIL:
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING:
    case LUA_TLIGHTUSERDATA:
    case LUA_TFUNCTION:
        luaL_checkstack(L, 1, "shallow copy");
        lua_pushvalue(L, index);
        return 1;
    default:
        return 0;
    }
}

void ZtLua_addFunctionsToTable(lua_State* L, int tableIndex, const luaL_Reg* functions)
{
    if (!functions)
        return;
    tableIndex = ZtLua_normalize(L, tableIndex);
    luaL_checkstack(L, 2, "adding functions");
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        lua_CFunction function = entry->func;
        ZT_LUA_REQUIRE(L, function);
        lua_pushstring(L, entry->name);
        lua_pushcfunction(L, function);
        // Consumes name and function in each round, so two slots are enough for a list of any
        // length.
        lua_settable(L, tableIndex);
    }
}

int ZtLua_chain(lua_State* L)
{
    // Pads with nil as well as cutting, so a call without arguments returns nil.
    lua_settop(L, 1);
    return 1;
}

int ZtLuaInternal_canYield_L(lua_State* L)
{
    lua_pushboolean(L, luai_canyield(L));
    return 1;
}
