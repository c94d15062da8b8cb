// Short descriptions of values and the stack and value dumps made of them.
#include "kernel/source/dev_utils/ZtLuaDump.h"

#include "kernel/source/dev_utils/ZtLuaLog.h"
#include "kernel/source/lua_native_interface/UserdataTags.h"

#include <cstdio>
#include <string>

namespace {

// Slots from 1 to the top, counted from either end, and the pseudo-indices.
bool isOnStack(lua_State* state, int index)
{
    // LUA_REGISTRYINDEX is the highest pseudo-index; those of the environment, globals and
    // upvalues lie below it.
    if (index <= LUA_REGISTRYINDEX)
        return true;
    // With three values on the stack, 3 and -3 pass while 0, 4 and -4 fail.
    return index != 0 && (index > 0 ? index : -index) <= lua_gettop(state);
}

// Numbers as the VM writes them, strings quoted up to their first zero byte.
std::string shortDescription(lua_State* state, int index)
{
    // Must come first, since Lua's type queries are undefined for a negative index below the
    // bottom of the stack.
    if (!isOnStack(state, index))
        return "none";
    // Tested before the type switch, which would describe such an object as plain userdata.
    if (kernel::userdataTag(state, index) == kernel::nativeObjectTag)
        return "aNativeObject";
    switch (lua_type(state, index)) {
    case LUA_TNONE:
        return "none";
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(state, index) ? "true" : "false";
    case LUA_TLIGHTUSERDATA:
        return "aLightData";
    case LUA_TNUMBER: {
        char text[LUAI_MAXNUMBER2STR];
        // Read with lua_tonumber because lua_tostring would turn the number on the stack into a
        // string in place.
        std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(state, index));
        return text;
    }
    case LUA_TSTRING:
        return std::string("\"") + lua_tostring(state, index) + "\"";
    case LUA_TTABLE:
        return "aTable";
    case LUA_TFUNCTION:
        return "aFunction";
    case LUA_TUSERDATA:
        return "aHeavyData";
    case LUA_TTHREAD:
        return "aThread";
    default:
        return "Unknown lua type in ZtLua_shortStringDescription";
    }
}

const char* pushDescription(lua_State* source, lua_State* target, int index)
{
    // Finished before anything is pushed, so a negative index still means the right slot when
    // source and target are the same state.
    const std::string text = shortDescription(source, index);
    lua_checkstack(target, 1);
    lua_pushlstring(target, text.data(), text.size());
    // The text belongs to the string left on the target's stack: the caller pops it and must not
    // use the pointer afterwards.
    return lua_tostring(target, -1);
}

void dumpStack(lua_State* state, const char* comment)
{
    if (!state) {
        std::printf("nil is not a valid Lua state.\n");
        return;
    }
    std::string text = comment ? std::string(comment) + "\n" : "";
    // Lists from the top down: for 1 and "a" the lines are 2) "a" and then 1) 1.
    for (int index = lua_gettop(state); index >= 1; --index)
        text += std::to_string(index) + ") " + shortDescription(state, index) + "\n";
    text += "----------------------";
    ZtLua_alwaysLogString(text.c_str());
}

}

const char* ZtLua_shortStringDescription(lua_State* source, lua_State* target, int index)
{
    return pushDescription(source, target, index);
}

const char* ZtLua_stringDescription(lua_State* source, lua_State* target, int index)
{
    return pushDescription(source, target, index);
}

// Writes one line from the bottom up: the comment "args" with 1 and "a" on the stack gives args, a
// tab, then // ( 1 "a" ). Unlike dumpStack, it needs a non-null state.
void ZtLua_dumpStackComment(lua_State* state, const char* comment)
{
    std::string text = comment ? std::string(comment) + "\t// " : "";
    text += "( ";
    for (int index = 1; index <= lua_gettop(state); ++index)
        text += shortDescription(state, index) + " ";
    text += ")";
    ZtLua_alwaysLogString(text.c_str());
}

void ZtLua_dumpStack(lua_State* state, const char* comment)
{
    dumpStack(state, comment);
}

void ZtLua_dumpStackVerbose(lua_State* state, const char* comment)
{
    dumpStack(state, comment);
}

void dumpState(lua_State* state)
{
    // An empty comment is not null, so the dump starts with a blank line.
    dumpStack(state, "");
}

void ZtLua_dumpValue(lua_State* state, int index, const char* label)
{
    const std::string text = (label ? std::string(label) + ": " : "") + shortDescription(state, index);
    ZtLua_alwaysLogString(text.c_str());
}

void dumpValue(lua_State* state, int index)
{
    // The empty label still adds its separator, so the text starts with ": ".
    ZtLua_dumpValue(state, index, "");
}
