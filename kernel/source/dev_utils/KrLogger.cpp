// Script loggers configured from the kernel configuration's "loggers" namespace.
#include "kernel/source/dev_utils/KrLogger.h"

#include "kernel/source/lua_native_interface/KrConfiguration.h"

#include <lauxlib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const levelNames[] = {"trace", "debug", "info", "warn", "error", "fatal"};
constexpr int levelCount = 6;
constexpr int warnLevel = 3;

// Replaces the table on top by its field; false when the value on top is not a table.
bool descend(lua_State* L, const char* key)
{
    if (!lua_istable(L, -1))
        return false;
    lua_getfield(L, -1, key);
    lua_remove(L, -2);
    return true;
}

// The level of loggers[name].logLevel in the configuration tree on top, which is popped.
int levelIn(lua_State* L, const char* name)
{
    const bool configured = descend(L, "loggers") && descend(L, name) && descend(L, "logLevel")
        && lua_type(L, -1) == LUA_TSTRING;
    int level = warnLevel;
    for (int index = 0; configured && index < levelCount; ++index)
        if (std::strcmp(lua_tostring(L, -1), levelNames[index]) == 0)
            level = index;
    lua_pop(L, 1);
    return level;
}

int configuredLevel(lua_State* L, const char* name)
{
    luaL_checkstack(L, 5, "logger");
    const int top = lua_gettop(L);
    if (KrConfiguration_push(L) < 1)
        lua_pushnil(L);
    lua_settop(L, top + 1);
    return levelIn(L, name);
}

// The text to print: the message through tostring, or string.format of the arguments (false
// when formatting fails).
bool messageText(lua_State* L, int first, bool formatted, std::string& text)
{
    const int count = lua_gettop(L) - first + 1;
    if (formatted) {
        lua_getglobal(L, "string");
        lua_getfield(L, -1, "format");
        lua_remove(L, -2);
    } else {
        lua_getglobal(L, "tostring");
    }
    lua_insert(L, first);
    if (lua_pcall(L, formatted ? count : 1, 1, 0) != 0 || !lua_isstring(L, -1))
        return false;
    size_t length = 0;
    const char* bytes = lua_tolstring(L, -1, &length);
    text.assign(bytes, length);
    return true;
}

// Upvalues: the logger table, its name, the level name, whether it prints, whether it formats.
// Called as logger.info(...) or logger:info(...).
int logMessage(lua_State* L)
{
    if (!lua_toboolean(L, lua_upvalueindex(4)))
        return 0;
    const int first = lua_rawequal(L, 1, lua_upvalueindex(1)) ? 2 : 1;
    const bool formatted = lua_toboolean(L, lua_upvalueindex(5));
    if (!formatted)
        lua_settop(L, first);
    std::string text;
    if (messageText(L, first, formatted, text))
        std::printf("%s[ %s ] : %s\n", lua_tostring(L, lua_upvalueindex(2)), lua_tostring(L, lua_upvalueindex(3)),
            text.c_str());
    return 0;
}

void addMethod(lua_State* L, int logger, int level, bool prints, bool formatted)
{
    lua_pushvalue(L, logger);
    lua_getfield(L, logger, "name");
    lua_pushstring(L, levelNames[level]);
    lua_pushboolean(L, prints);
    lua_pushboolean(L, formatted);
    lua_pushcclosure(L, logMessage, 5);
    const std::string method = std::string(levelNames[level]) + (formatted ? "f" : "");
    lua_setfield(L, logger, method.c_str());
}

}

int KrLogger_new_L(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const int level = configuredLevel(L, name);
    luaL_checkstack(L, 8, "logger");
    lua_createtable(L, 0, 1 + 2 * levelCount);
    const int logger = lua_gettop(L);
    lua_pushvalue(L, 1);
    lua_setfield(L, logger, "name");
    for (int index = 0; index < levelCount; ++index) {
        addMethod(L, logger, index, index >= level, false);
        addMethod(L, logger, index, index >= level, true);
    }
    return 1;
}
