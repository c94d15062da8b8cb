// Line and instruction coverage: the hooks, their results table and the coverage table.
#include "kernel/source/dev_utils/KrLuaCoverage.h"

#include "kernel/source/dev_utils/ZtLuaLog.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/UniverseRecord.h"
#include "kernel/source/lua_native_interface/ZtSetupProcs.h"

#include "lkernel.h"

#include <lauxlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

constexpr int maxCounted = 8192;

// Chosen once at start-up.
int sHookMask = 0;
int sHookCount = 0;
std::atomic<bool> sTraceLines{false};

std::mutex sDumpDataMutex;
std::string sDumpData;
bool sHasDumpData = false;

char resultsKey;  // the registry key of a universe's results table

bool instructionCoverageOn()
{
    return sHookMask == LUA_MASKCOUNT;
}

// Line mode: keys 1 to 8192; instruction mode: keys 0 to 8192; each holding an empty table.
void makeResults(lua_State* L)
{
    if (sHookMask == 0) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, maxCounted, 1);
    for (int key = instructionCoverageOn() ? 0 : 1; key <= maxCounted; ++key) {
        lua_newtable(L);
        lua_rawseti(L, -2, key);
    }
}

// Pushes the universe's results table, made when absent.
void pushResults(lua_State* L)
{
    lua_pushlightuserdata(L, &resultsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    makeResults(L);
    lua_pushlightuserdata(L, &resultsKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// counts[key] + 1, the counts table and the key on top; pops both. Counts that are no table count
// nothing.
void incrementCount(lua_State* L)
{
    if (lua_type(L, -2) != LUA_TTABLE) {
        lua_pop(L, 2);
        return;
    }
    lua_pushvalue(L, -1);
    lua_rawget(L, -3);
    const lua_Number count = lua_tonumber(L, -1);
    lua_pop(L, 1);
    lua_pushnumber(L, count + 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// results[instruction][lastLine][pcBase] + 1, the per-function table made on first use.
void countInstruction(lua_State* L, lua_Debug* ar)
{
    if (ar->event != LUA_HOOKCOUNT || sHookMask == 0 || !lua_getinfo(L, "cS", ar))
        return;
    if (ar->currentpc < 0 || ar->currentpc > maxCounted)
        return;
    if (sTraceLines)
        std::printf("%d:%d+%d\n", ar->lastlinedefined, ar->pcbase, ar->currentpc);
    pushResults(L);
    lua_rawgeti(L, -1, ar->currentpc);
    lua_remove(L, -2);
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        return;
    }
    lua_rawgeti(L, -1, ar->lastlinedefined);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, ar->lastlinedefined);
    }
    lua_remove(L, -2);
    lua_pushinteger(L, ar->pcbase);
    incrementCount(L);
}

// Nothing when the universe has a debugger: it folds coverage into its own hook.
int coverageSetup(lua_State* L)
{
    const auto* universe = static_cast<const ZtLuaUniverse*>(lua_touserdata(L, 1));
    if (universe && universe->debugger)
        return 0;
    if (instructionCoverageOn())
        lua_sethook(L, countInstruction, sHookMask, 1);
    else
        lua_sethook(L, kernel::countCoveredLine, sHookMask, 0);
    return 0;
}

// currentResults([reset]): reset detaches the table, so later counts start in a fresh one.
int currentResults(lua_State* L)
{
    const bool reset = lua_toboolean(L, 1);
    pushResults(L);
    if (reset) {
        lua_pushlightuserdata(L, &resultsKey);
        lua_pushnil(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return 1;
}

int traceLines(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TBOOLEAN)
        sTraceLines = lua_toboolean(L, 1);
    return 0;
}

int setDumpData(lua_State* L)
{
    if (lua_isnoneornil(L, 1)) {
        std::lock_guard<std::mutex> lock(sDumpDataMutex);
        sHasDumpData = false;
        return 0;
    }
    size_t len = 0;
    const char* text = luaL_checklstring(L, 1, &len);
    ZT_REQUIRE(len < 2048);
    std::lock_guard<std::mutex> lock(sDumpDataMutex);
    sDumpData.assign(text, len);
    sHasDumpData = true;
    return 0;
}

int getDumpData(lua_State* L)
{
    std::string text;
    {
        std::lock_guard<std::mutex> lock(sDumpDataMutex);
        if (!sHasDumpData)
            return 0;
        text = sDumpData;
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

}

namespace kernel {

void mergeCoverageHook(int& mask, int& count)
{
    mask |= sHookMask;
    if (sHookCount > 0)
        count = count == 0 ? sHookCount : std::max(count, sHookCount);
}

int coverageCount()
{
    return sHookCount;
}

bool lineCoverageOn()
{
    return sHookMask != 0 && sHookCount == 0;
}

// results[line][source] + 1, the source taken from the function's prototype as it stands
void countCoveredLine(lua_State* L, lua_Debug* ar)
{
    if (ar->event != LUA_HOOKLINE || sHookMask == 0 || ar->currentline < 1 || ar->currentline > maxCounted)
        return;
    if (!luai_pushhooksource(L, ar))
        return;
    if (sTraceLines)
        ZtLua_dprintf(L, "%s:%d\n", lua_tostring(L, -1), ar->currentline);
    pushResults(L);
    lua_rawgeti(L, -1, ar->currentline);
    lua_remove(L, -2);
    lua_insert(L, -2);
    incrementCount(L);
}

void countCoverage(lua_State* L, lua_Debug* ar)
{
    if (instructionCoverageOn())
        countInstruction(L, ar);
    else
        countCoveredLine(L, ar);
}

}

void KrLuaCoverage_enableLineCoverage(void)
{
    sHookMask = LUA_MASKLINE;
    sHookCount = 0;
}

void KrLuaCoverage_enableInstructionCoverage(void)
{
    sHookMask = LUA_MASKCOUNT;
    sHookCount = 1;
}

void KrLuaCoverage_initCoverage(void)
{
    ZtLuaState_addSetupProc(-950, "Coverage", coverageSetup, 0);
}

int KrLuaCoverage_push(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"currentResults", currentResults},
        {"traceLines", traceLines},
        {"setDumpData", setDumpData},
        {"getDumpData", getDumpData},
        {nullptr, nullptr},
    };
    lua_createtable(L, 0, 4);
    luaL_register(L, nullptr, functions);
    return 1;
}
