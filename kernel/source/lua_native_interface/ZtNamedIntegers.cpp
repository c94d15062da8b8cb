// Named integers and their cached lookup tables ("cachedNamedIntegers").
#include "kernel/source/lua_native_interface/ZtNamedIntegers.h"

#include "kernel/source/lua_native_interface/IntegerConversion.h"
#include "kernel/source/lua_native_interface/ZtExceptions.h"
#include "kernel/source/lua_native_interface/ZtLuaCache.h"
#include "kernel/source/lua_native_interface/ZtLuaStack.h"

#include <lauxlib.h>

#include <cstdio>
#include <cstring>

namespace {

// Translates between integers and the names scripts use for them, through one cached table that
// holds both directions: string keys give numbers and integer keys give strings.
// ZtLua_pushCachedNamedIntegersTable fills it from the descriptor's entries, and the push, check
// and opt functions tell a hit from a miss by the type of what they find.
// ZtNamedIntegers_getByName scans the entries itself and needs no Lua state.
const char* typeName(const ZtNamedIntegers* descriptor)
{
    return descriptor && descriptor->typeName ? descriptor->typeName : "< unknown >";
}

// Pushes lookup[the value at the index].
void pushLookedUp(lua_State* L, int index, const ZtNamedIntegers* descriptor)
{
    // A relative index such as -1 would name the lookup table once that is pushed, so it is made
    // absolute first.
    index = ZtLua_normalize(L, index);
    ZtLua_pushCachedNamedIntegersTable(L, descriptor);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

}

int ZtNamedIntegers_getByName(const ZtNamedIntegers* descriptor, const char* name, int32_t* value)
{
    if (!descriptor || !name || !descriptor->entries)
        return 0;
    for (const ZtNamedInteger* entry = descriptor->entries; entry->name; ++entry) {
        if (std::strcmp(entry->name, name) == 0) {
            // A null value pointer turns the call into a plain test for the name.
            if (value)
                *value = entry->value;
            return 1;
        }
    }
    return 0;
}

int ZtLua_pushCachedNamedIntegersTable(lua_State* L, const ZtNamedIntegers* descriptor)
{
    if (!ZtLua_pushCachedTable(L, "cachedNamedIntegers", descriptor) || !descriptor->entries)
        return 1;
    // Entries {"A", 1} and {"B", 1} give t.A = 1, t.B = 1 and t[1] = "B": both names can be read,
    // and a value shared by several names comes back as the last of them.
    for (const ZtNamedInteger* entry = descriptor->entries; entry->name; ++entry) {
        lua_pushinteger(L, entry->value);
        lua_setfield(L, -2, entry->name);
        lua_pushstring(L, entry->name);
        lua_rawseti(L, -2, entry->value);
    }
    return 1;
}

void ZtLua_pushNamedInteger(lua_State* L, int32_t value, const ZtNamedIntegers* descriptor)
{
    luaL_checkstack(L, 3, "named integer");
    ZtLua_pushCachedNamedIntegersTable(L, descriptor);
    lua_rawgeti(L, -1, value);
    lua_remove(L, -2);
    // Integer keys hold only strings, so anything else here is the nil of an unknown value.
    if (lua_type(L, -1) != LUA_TSTRING)
        ZtLua_errorText(L, "Could not push named integer of type '%s'. Unknown value. (%d)", typeName(descriptor), value);
}

int32_t ZtLua_checkNamedInteger(lua_State* L, int index, const ZtNamedIntegers* descriptor)
{
    // A number must not get through: it would hit the integer keys and fetch a name instead of a
    // value.
    if (lua_type(L, index) != LUA_TSTRING)
        ZtLua_errorText(L, "Error reading named integer of type '%s', expected string got %s", typeName(descriptor),
            luaL_typename(L, index));
    luaL_checkstack(L, 3, "named integer");
    pushLookedUp(L, index, descriptor);
    if (lua_type(L, -1) != LUA_TNUMBER)
        ZtLua_errorText(L, "Error reading named integer of type '%s', got %s", typeName(descriptor),
            lua_tostring(L, index));
    const int32_t value = ZtLua_checkInteger(L, -1);
    lua_pop(L, 1);
    return value;
}

int32_t ZtLua_optNamedInteger(lua_State* L, int index, const ZtNamedIntegers* descriptor, int32_t defaultValue)
{
    return lua_isnoneornil(L, index) ? defaultValue : ZtLua_checkNamedInteger(L, index, descriptor);
}

int32_t ZtLua_optNamedInteger_noThrow(lua_State* L, int index, const ZtNamedIntegers* descriptor, int32_t defaultValue)
{
    if (lua_isnoneornil(L, index))
        return defaultValue;
    luaL_checkstack(L, 3, "named integer");
    pushLookedUp(L, index, descriptor);
    // A number argument can find a string under its integer key, so only a number counts as found.
    const bool found = lua_type(L, -1) == LUA_TNUMBER;
    int32_t value = defaultValue;
    const bool integral = found && kernel::isIntegral(lua_tonumber(L, -1), value);
    // Popped before the reports below, so that a relative index names the argument again.
    lua_pop(L, 1);
    if (integral)
        return value;
    if (found)
        std::fprintf(stderr, "Integer value expected for named integer of type '%s'.\n", typeName(descriptor));
    else if (lua_type(L, index) == LUA_TSTRING)
        std::fprintf(stderr, "Error reading named integer of type '%s', got '%s'\n", typeName(descriptor),
            lua_tostring(L, index));
    else
        std::fprintf(stderr, "Error reading named integer of type '%s', got value of type %s\n",
            typeName(descriptor), luaL_typename(L, index));
    return defaultValue;
}
