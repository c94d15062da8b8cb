// Script values of the native libraries.
#include "telemetry/queries/ScriptValues.h"

#include "telemetry/database/NumberConversions.h"
#include "telemetry/decoding/DoubleConversion.h"

#include "kernel/Tessivar.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <variant>

namespace telemetry {

// Moves values between native types and the Lua stack. A field setter pushes its value and stores
// it at index -2, where the table lies after the push, so the table must be on top at entry and is
// on top again afterwards. The argument checks raise a Lua error instead of returning one.
void setTableIntField(lua_State* L, const char* name, int32_t value)
{
    lua_pushnumber(L, lua_Number(value));
    lua_setfield(L, -2, name);
}

void setTableUnsignedField(lua_State* L, const char* name, uint32_t value)
{
    lua_pushnumber(L, lua_Number(value));
    lua_setfield(L, -2, name);
}

void setTableUInt64Field(lua_State* L, const char* name, uint64_t value)
{
    pushUInt64(L, value);
    lua_setfield(L, -2, name);
}

void setTableStringField(lua_State* L, const char* name, const char* text)
{
    lua_pushstring(L, text);
    lua_setfield(L, -2, name);
}

void setTableBooleanField(lua_State* L, const char* name, bool value)
{
    lua_pushboolean(L, value);
    lua_setfield(L, -2, name);
}

bool checkBooleanArg(lua_State* L, int argument)
{
    // lua_toboolean alone would take anything, reading nil as false and the number 0 as true.
    luaL_checktype(L, argument, LUA_TBOOLEAN);
    return lua_toboolean(L, argument) != 0;
}

int32_t truncatedInt32(double value)
{
    // Casting an out-of-range double straight to 32 bits is undefined, so it goes through 64 bits
    // and is then clamped: 3e9 gives 2147483647.
    return int32_t(std::clamp<int64_t>(NativeNolt::doubleToInt64(value), INT32_MIN, INT32_MAX));
}

uint64_t checkUInt64Arg(lua_State* L, int argument)
{
    // luaL_checknumber also accepts a string that reads as a number, such as "12".
    return saturatingUnsigned<uint64_t>(luaL_checknumber(L, argument));
}

int pushNil(lua_State* L)
{
    lua_pushnil(L);
    return 1;
}

void pushUInt64(lua_State* L, uint64_t value)
{
    // Where lua_Number is a double, values above 2^53 are rounded.
    lua_pushnumber(L, lua_Number(value));
}

void pushEventValue(lua_State* L, const TelemetryEventValue& value)
{
    std::visit(
        [L](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // bool needs its own case ahead of the numeric fallback, or true would arrive as 1.
            if constexpr (std::is_same_v<T, std::monostate>)
                lua_pushnil(L);
            else if constexpr (std::is_same_v<T, bool>)
                lua_pushboolean(L, v);
            else if constexpr (std::is_same_v<T, const char*>)
                lua_pushstring(L, v);
            else
                lua_pushnumber(L, lua_Number(v));
        },
        value);
}

SimpleValueMap checkSimpleValueMap(lua_State* L, int index)
{
    SimpleValueMap values;
    luaL_checktype(L, index, LUA_TTABLE);
    lua_pushnil(L);
    // The key now lies above the table, so index must be positive; a relative one would point
    // elsewhere.
    while (lua_next(L, index)) {
        // Tested before lua_tolstring, which would turn a number key into a string in place and
        // confuse lua_next.
        if (lua_type(L, -2) != LUA_TSTRING)
            luaL_error(L, "getSimpleValueMap can only handle string keys");
        size_t length = 0;
        const char* name = lua_tolstring(L, -2, &length);
        if (lua_isnumber(L, -1))
            values.set(std::string_view(name, length), truncatedInt32(lua_tonumber(L, -1)));
        else if (lua_isboolean(L, -1))
            values.set(std::string_view(name, length), lua_toboolean(L, -1) != 0);
        else
            luaL_error(L, "getSimpleValueMap can only handle int or bool values");
        // Drops the value only; lua_next needs the key to go on.
        lua_pop(L, 1);
    }
    return values;
}

}
