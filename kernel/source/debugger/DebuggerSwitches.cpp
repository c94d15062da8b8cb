// The debugger's switches and the script globals of a debugged universe.
#include "kernel/source/debugger/DebuggerSwitches.h"

#include "kernel/source/debugger/KrDebugger.h"
#include "kernel/source/dev_utils/ZtLuaTraceback.h"
#include "kernel/source/lua_native_interface/ZtLuaStack.h"

#include <lauxlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace kernel::debugger {

namespace {

// Atomics, because states running on different operating-system threads may read and set these
// switches at the same time. A boolean script global can outrank the two break switches; the other
// two have no such override.
std::atomic<bool> sBreakOnHalt{true};
std::atomic<bool> sBreakOnThrow{true};
std::atomic<bool> sPullBreakpoints{true};
std::atomic<bool> sHaltAllThreads{false};

constexpr size_t longestSuppressionText = 255;
std::mutex sSuppressionMutex;
// No character of this default is special in a Lua pattern, so string.find looks for it literally.
std::string sSuppressionText = "<ZtErrorID>";

template <std::atomic<bool>& value>
int getSwitch(lua_State* L)
{
    lua_pushboolean(L, value);
    return 1;
}

template <std::atomic<bool>& value>
int setSwitch(lua_State* L)
{
    value = ZtLua_checkBoolean(L, 1);
    return 0;
}

// Only a real boolean overrides: with the global set to 0 or to the string "false", the fallback
// still counts. The stack is left as it was found.
bool globalOr(lua_State* L, const char* name, bool fallback)
{
    lua_getglobal(L, name);
    const bool value = lua_type(L, -1) == LUA_TBOOLEAN ? lua_toboolean(L, -1) : fallback;
    lua_pop(L, 1);
    return value;
}

// Returns a copy, so callers don't hold the mutex while they call into Lua, where an error could
// leave them early.
std::string storedSuppressionText()
{
    std::lock_guard<std::mutex> lock(sSuppressionMutex);
    return sSuppressionText;
}

// string.find(message, pattern) in protected mode; a plain search without the string library.
bool found(lua_State* L, const std::string& message, const std::string& pattern)
{
    const int top = lua_gettop(L);
    lua_getglobal(L, "string");
    if (lua_istable(L, -1))
        lua_getfield(L, -1, "find");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        // Here the pattern is plain text, so "a.c" no longer matches "abc".
        return message.find(pattern) != std::string::npos;
    }
    lua_pushlstring(L, message.data(), message.size());
    lua_pushlstring(L, pattern.data(), pattern.size());
    // A pattern that string.find rejects, such as "[", makes the call fail and counts as not
    // found, so the break is not suppressed.
    const bool match = lua_pcall(L, 2, 1, 0) == 0 && !lua_isnil(L, -1);
    lua_settop(L, top);
    return match;
}

// halt([reason]): stops the thread in its caller.
int halt(lua_State* L)
{
    // Logged before the switch is looked at, so the traceback appears even when halting is off.
    ZtLua_dumpTracebackVerbose(L, "ZtDebugger_HaltL was called");
    if (!breakOnHalt(L))
        return 0;
    const char* reason = lua_tostring(L, 1);
    // halt("untested") also turns on breaking at throws: the global set here outranks the
    // process-wide switch in breakOnThrow.
    if (reason && std::string(reason) == "untested") {
        lua_pushboolean(L, 1);
        lua_setglobal(L, "ZtBreakOnThrow");
    }
    ZtLua_breakLua(L);
    return 0;
}

int setBreakSuppressionText(lua_State* L)
{
    // Checked before the lock is taken, since a bad argument raises a Lua error that must not
    // leave the mutex held.
    const char* text = luaL_checkstring(L, 1);
    std::lock_guard<std::mutex> lock(sSuppressionMutex);
    // Cut at the first zero byte and then at the limit: a 300-byte text is stored as its first 255
    // bytes.
    sSuppressionText.assign(text, std::min(std::strlen(text), longestSuppressionText));
    return 0;
}

int getBreakSuppressionText(lua_State* L)
{
    const std::string text = storedSuppressionText();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int clearHook(lua_State* L)
{
    // Hooks belong to a single Lua thread, so this clears the calling coroutine's hook and leaves
    // those of others.
    lua_sethook(L, nullptr, 0, 0);
    return 0;
}

}

bool breakOnHalt(lua_State* L)
{
    return globalOr(L, "ZtBreakOnHalt", sBreakOnHalt);
}

bool breakOnThrow(lua_State* L)
{
    return globalOr(L, "ZtBreakOnThrow", sBreakOnThrow);
}

bool printLogOnThrow(lua_State* L)
{
    return globalOr(L, "ZtPrintLogOnThrow", true);
}

bool haltAllThreadsOn()
{
    return sHaltAllThreads;
}

void clearHaltAllThreads()
{
    sHaltAllThreads = false;
}

bool pullBreakpointsOn()
{
    return sPullBreakpoints;
}

bool breakSuppressed(lua_State* L, const std::string& message)
{
    std::string pattern;
    lua_getglobal(L, "ZtBreakSuppressionText");
    // A string global wins even when empty, and string.find finds an empty pattern in any message,
    // so "" there suppresses every break. An empty stored text does the opposite and suppresses
    // none.
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // Copied before the pop, after which Lua may collect the string.
        pattern.assign(text, length);
    } else {
        pattern = storedSuppressionText();
        if (pattern.empty()) {
            lua_pop(L, 1);
            return false;
        }
    }
    lua_pop(L, 1);
    return found(L, message, pattern);
}

int getBreakOnThrow(lua_State* L)
{
    return getSwitch<sBreakOnThrow>(L);
}

int setBreakOnThrow(lua_State* L)
{
    return setSwitch<sBreakOnThrow>(L);
}

int getBreakOnHalt(lua_State* L)
{
    return getSwitch<sBreakOnHalt>(L);
}

int setBreakOnHalt(lua_State* L)
{
    return setSwitch<sBreakOnHalt>(L);
}

int haltAllThreads(lua_State* L)
{
    return setSwitch<sHaltAllThreads>(L);
}

void installDebuggerGlobals(lua_State* L)
{
    static const luaL_Reg globals[] = {
        {"halt", halt},
        {"ZtGetBreakOnThrow", getBreakOnThrow},
        {"ZtSetBreakOnThrow", setBreakOnThrow},
        {"ZtGetBreakOnHalt", getBreakOnHalt},
        {"ZtSetBreakOnHalt", setBreakOnHalt},
        {"haltAllThreads", haltAllThreads},
        {"ZtSetBreakSuppresionText", setBreakSuppressionText},
        {"ZtGetBreakSuppresionText", getBreakSuppressionText},
        {"ZtDebugClearHook", clearHook},
        {nullptr, nullptr},
    };
    // The loop stops at the null name, so new entries go above that last row.
    for (const luaL_Reg* global = globals; global->name; ++global)
        lua_register(L, global->name, global->func);
}

}

void ZtDebugger_disablePullBreakpointsFromOstrel(void)
{
    // Nothing turns this switch back on, so pulling stays off for the rest of the process.
    kernel::debugger::sPullBreakpoints = false;
}
