// Breakpoint halts, their hook and their setting in chunks as they load.
#include "kernel/source/debugger/Breakpoints.h"

#include "kernel/source/debugger/DebuggerObject.h"
#include "kernel/source/debugger/Halting.h"
#include "kernel/source/debugger/KrDebugger.h"
#include "kernel/source/dev_utils/ZtLuaLog.h"
#include "kernel/source/lua_native_interface/ZtLuaStack.h"

#include <lauxlib.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace kernel::debugger {

namespace {

// The loop stops where either name ends, and the last test then asks whether both did: "Main"
// against "main.lua" compares the terminator with '.' and fails.
bool sameIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

}

void breakpointHook(lua_State* L, lua_Debug* ar)
{
    if (!attachmentOf(L))
        return;
    // Fills in the source, line and code position used below. If it fails, those fields can't be
    // read, so the halt goes ahead with a fixed reason.
    if (!lua_getinfo(L, "Slc", ar)) {
        std::printf("halt hit (unknown)\n");
        haltState(L, "halt hit (unknown)");
        return;
    }
    const std::string reason = "halt hit: " + std::string(ar->source) + ":" + std::to_string(ar->currentline) + " ("
        + std::to_string(ar->pcbase) + "+" + std::to_string(ar->currentpc) + ")\n";
    haltState(L, reason.c_str());
}

// Called from script with a chunk name, a line and a flag. A missing flag reads as false, and the
// script gets back the number of functions changed.
int setBreakpoint(lua_State* L)
{
    const char* chunkName = luaL_checkstring(L, 1);
    const int line = ZtLua_checkInteger(L, 2);
    const bool set = lua_toboolean(L, 3);
    const int changed = ZtLua_addBreakpointToProtos(L, chunkName, line, set, breakpointHook);
    ZtLua_dprintf(L, "Done with scan '%s' @ %d . %d functions modified", chunkName, line, changed);
    lua_pushinteger(L, changed);
    return 1;
}

// Goes through the registry's "breakpoints" list and sets the entries whose chunk name matches the
// one loaded, ignoring case.
void captureBreakpoints(lua_State* L, const char*, size_t, const char* chunkName)
{
    const char* loaded = chunkName ? chunkName : "< anonymous >";
    // Room for the list, one entry and its two fields.
    lua_checkstack(L, 4);
    lua_getfield(L, LUA_REGISTRYINDEX, "breakpoints");
    const int list = lua_gettop(L);
    // A missing list skips the loop, and the first entry that isn't a table ends it, so entries
    // after a gap are not reached.
    for (int index = 1; lua_istable(L, list); ++index) {
        lua_rawgeti(L, list, index);
        if (!lua_istable(L, -1))
            break;
        lua_getfield(L, -1, "chunkName");
        lua_getfield(L, -2, "lineNumber");
        const char* name = lua_tostring(L, -2);
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER && sameIgnoringCase(name, loaded))
            ZtLua_addBreakpointToProtos(L, loaded, static_cast<int>(lua_tointeger(L, -1)), 1, breakpointHook);
        // Drops the entry and its two fields, so each round starts at the same height.
        lua_pop(L, 3);
    }
    // Also clears the entry left behind by the break.
    lua_settop(L, list - 1);
}

}
