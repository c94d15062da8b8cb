// Fields of the table on top of a Lua stack, for the drivers' answers to scripts.
#pragma once

#include "kernel/Tessivar.h"

#include <string>

namespace qellua::testing {

inline void SetNumberField(lua_State* L, const char* name, double value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

inline void SetIntegerField(lua_State* L, const char* name, lua_Integer value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

inline void SetBooleanField(lua_State* L, const char* name, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    lua_setfield(L, -2, name);
}

inline void SetStringField(lua_State* L, const char* name, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
    lua_setfield(L, -2, name);
}

}
