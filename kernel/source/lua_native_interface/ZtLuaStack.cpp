// Strict typed reads of stack slots.
#include "kernel/source/lua_native_interface/ZtLuaStack.h"

#include "kernel/source/lua_native_interface/IntegerConversion.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"

#include <lauxlib.h>

namespace {

template <typename Integer>
Integer toInteger(lua_State* L, int index)
{
    // Stays 0 for a slot that is not a number, including a string such as "12", which the VM
    // itself would convert.
    Integer result = 0;
    if (lua_type(L, index) == LUA_TNUMBER)
        kernel::truncatesInto(lua_tonumber(L, index), result);
    return result;
}

template <typename Integer>
Integer checkInteger(lua_State* L, int index)
{
    const lua_Number number = ZtLua_checkNumber(L, index);
    Integer result = 0;
    // For 32 bits both 2.5 and 3000000000 are refused, the second for its range; the 64-bit form
    // accepts the second. The message shows the number as read, as in "expected integer, got 2.5".
    if (!kernel::isIntegral(number, result))
        ZtLua_errorText(L, "expected integer, got %f", number);
    return result;
}

template <typename Value, typename Check>
Value optional(lua_State* L, int index, Value defaultValue, Check check)
{
    // Only an absent or nil slot gives the default, which is returned unchecked. A value of the
    // wrong type still reaches the check and raises its error.
    return lua_isnoneornil(L, index) ? defaultValue : check(L, index);
}

void* checkType(lua_State* L, int index, int type)
{
    // This raises the argument error for a wrong type, so the pointer read below is always that of
    // the userdata kind asked for.
    luaL_checktype(L, index, type);
    return lua_touserdata(L, index);
}

}

int ZtLua_normalize(lua_State* L, int index)
{
    // The registry index is the highest of the pseudo-indices, so at or below it an index does not
    // count from the top and must not be shifted.
    if (index >= 0 || index <= LUA_REGISTRYINDEX)
        return index;
    // With five values on the stack -1 becomes 5 and -5 becomes 1. An index one below the bottom
    // gives 0, which passes the requirement, so callers needing a real slot must test for 0
    // themselves.
    const int absolute = lua_gettop(L) + index + 1;
    ZT_LUA_REQUIRE_AS(L, absolute >= 0, "0 <= index");
    return absolute;
}

int ZtLua_isNumberNoConvert(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TNUMBER;
}

lua_Number ZtLua_toNumberNoConvert(lua_State* L, int index)
{
    // The type test comes first because the VM's read would turn a numeric string into its number;
    // here "12" gives 0.0. A result of 0.0 therefore does not tell a stored zero from a slot of
    // another type.
    return ZtLua_isNumberNoConvert(L, index) ? lua_tonumber(L, index) : 0.0;
}

lua_Number ZtLua_checkNumber(lua_State* L, int index)
{
    // The VM's own number check would accept a numeric string; testing the exact type refuses it.
    luaL_checktype(L, index, LUA_TNUMBER);
    return lua_tonumber(L, index);
}

lua_Number ZtLua_optNumber(lua_State* L, int index, lua_Number defaultValue)
{
    return optional(L, index, defaultValue, ZtLua_checkNumber);
}

int32_t ZtLua_toIntegerNoConvert(lua_State* L, int index)
{
    return toInteger<int32_t>(L, index);
}

int32_t ZtLua_checkInteger(lua_State* L, int index)
{
    return checkInteger<int32_t>(L, index);
}

int32_t ZtLua_optInteger(lua_State* L, int index, int32_t defaultValue)
{
    return optional(L, index, defaultValue, ZtLua_checkInteger);
}

int64_t ZtLua_toInteger64NoConvert(lua_State* L, int index)
{
    return toInteger<int64_t>(L, index);
}

int64_t ZtLua_checkInteger64(lua_State* L, int index)
{
    return checkInteger<int64_t>(L, index);
}

int64_t ZtLua_optInteger64(lua_State* L, int index, int64_t defaultValue)
{
    return optional(L, index, defaultValue, ZtLua_checkInteger64);
}

int ZtLua_checkBoolean(lua_State* L, int index)
{
    luaL_checktype(L, index, LUA_TBOOLEAN);
    // The type check before it matters, since the VM reads every value except nil and false as
    // true.
    return lua_toboolean(L, index);
}

int ZtLua_optBoolean(lua_State* L, int index, int defaultValue)
{
    return optional(L, index, defaultValue, ZtLua_checkBoolean);
}

int ZtLua_isStringNoConvert(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TSTRING;
}

const char* ZtLua_toStringNoConvert(lua_State* L, int index)
{
    // Reading a number as a string would change the slot itself into a string, which can upset a
    // table traversal that uses it as its key. The type test keeps numbers untouched.
    return ZtLua_isStringNoConvert(L, index) ? lua_tostring(L, index) : nullptr;
}

const char* ZtLua_checkString(lua_State* L, int index)
{
    luaL_checktype(L, index, LUA_TSTRING);
    // The text belongs to the VM and stays valid only while the string is still reachable there,
    // for instance from its slot.
    return lua_tostring(L, index);
}

const char* ZtLua_optString(lua_State* L, int index, const char* defaultValue)
{
    return optional(L, index, defaultValue, ZtLua_checkString);
}

void* ZtLua_toLightUserdata(lua_State* L, int index)
{
    // Null is also a legal light userdata value, so null here does not prove that the slot held
    // something else.
    return lua_type(L, index) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, index) : nullptr;
}

void* ZtLua_checkLightUserdata(lua_State* L, int index)
{
    return checkType(L, index, LUA_TLIGHTUSERDATA);
}

void* ZtLua_optLightUserdata(lua_State* L, int index, void* defaultValue)
{
    return optional(L, index, defaultValue, ZtLua_checkLightUserdata);
}

int ZtLua_isHeavyUserdata(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TUSERDATA;
}

void* ZtLua_toHeavyUserdata(lua_State* L, int index)
{
    return ZtLua_isHeavyUserdata(L, index) ? lua_touserdata(L, index) : nullptr;
}

void* ZtLua_checkHeavyUserdata(lua_State* L, int index)
{
    return checkType(L, index, LUA_TUSERDATA);
}

void* ZtLua_optHeavyUserdata(lua_State* L, int index, void* defaultValue)
{
    return optional(L, index, defaultValue, ZtLua_checkHeavyUserdata);
}

void* ZtLua_checkUserdata(lua_State* L, int index)
{
    // Accepts both kinds of userdata, which a check for one exact type cannot do, so the error is
    // raised by hand with a name covering both.
    if (!lua_isuserdata(L, index))
        luaL_typerror(L, index, "userdata");
    return lua_touserdata(L, index);
}

void* ZtLua_optUserdata(lua_State* L, int index, void* defaultValue)
{
    return optional(L, index, defaultValue, ZtLua_checkUserdata);
}
