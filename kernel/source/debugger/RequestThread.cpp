// Running the request thread.
#include "kernel/source/debugger/RequestThread.h"

#include "kernel/source/debugger/DebugScripts.h"
#include "kernel/source/debugger/DebuggerObject.h"
#include "kernel/source/debugger/DebuggerSwitches.h"
#include "kernel/source/debugger/KrDebugger.h"
#include "kernel/source/debugger/PostedCodeBudget.h"
#include "kernel/source/lua_native_interface/KrKernelTable.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/transit/TransitQueueHandles.h"

#include <lauxlib.h>

#include <cstdio>
#include <cstdlib>

namespace kernel::debugger {

namespace {

// Runs the script that answers debugger requests as a Lua coroutine. startRequestThread creates it
// and resumes it to its first yield; answerRequest then resumes it with path, query and body and
// takes the response from the next yield; shutdownRequestThread resumes it a last time. The latter
// two hold debugger->mutex and go on only while the coroutine is suspended, so once the script has
// returned or failed, requests get the fixed text below.
const char* const endedResponse = "return {\n\t\"The debugger's request thread has ended.\",\n\tmessage = \"error\",\n}";

// /kill: ends the process at once, without running the exit handlers under threads still running.
int exitProcess(lua_State*)
{
    // _Exit need not flush stdio buffers, so pending output would be lost without this.
    std::fflush(nullptr);
    std::_Exit(-99);
}

// {activateRemoteLuaDebugger, the switches, haltAllThreads, exitProcess, loadText, runWithinBudget,
// kernel, debugQueue, archiveTable}
void pushParameters(ZtDebugger* debugger, lua_State* T)
{
    static const luaL_Reg functions[] = {
        {"activateRemoteLuaDebugger", activateRemoteLuaDebugger_L},
        {"ZtGetBreakOnThrow", getBreakOnThrow},
        {"ZtSetBreakOnThrow", setBreakOnThrow},
        {"ZtGetBreakOnHalt", getBreakOnHalt},
        {"ZtSetBreakOnHalt", setBreakOnHalt},
        {"haltAllThreads", haltAllThreads},
        {"exitProcess", exitProcess},
        {"loadText", loadText_L},
        {"runWithinBudget", runWithinBudget_L},
        {nullptr, nullptr},
    };
    // Room for twelve fields: the nine functions above plus kernel, debugQueue and archiveTable.
    lua_createtable(T, 0, 12);
    luaL_register(T, nullptr, functions);
    KrKernelTable_L(T);
    lua_setfield(T, -2, "kernel");
    transit::pushQueueHandle(T, debugger->debugQueue);
    lua_setfield(T, -2, "debugQueue");
    pushDebugScript(T, "KrTableArchiver");
    lua_call(T, 0, 1);
    lua_setfield(T, -2, "archiveTable");
}

// Pushes exactly three values, matching the count given to lua_resume; nil marks a missing body,
// while an empty body arrives as "".
void pushArguments(lua_State* T, const std::string& path, const std::string& query, const std::string* body)
{
    lua_pushlstring(T, path.data(), path.size());
    lua_pushlstring(T, query.data(), query.size());
    if (body)
        lua_pushlstring(T, body->data(), body->size());
    else
        lua_pushnil(T);
}

}

void startRequestThread(ZtDebugger* debugger)
{
    lua_State* L = debugger->state;
    luaL_checkstack(L, 2, "debugger thread");
    lua_State* T = lua_newthread(L);
    // The registry entry keeps the coroutine from being collected, since the collector does not
    // see the raw pointer in debugger->requestThread.
    lua_setfield(L, LUA_REGISTRYINDEX, "debuggerThread");
    luaL_checkstack(T, 8, "debugger thread");
    pushDebugScript(T, "KrDebugBottleneck");
    pushParameters(debugger, T);
    const int setupResult = lua_resume(T, 1);
    // LUA_YIELD is 1, so this demands that the script yielded rather than returned (0) or failed
    // (2 or more).
    ZT_REQUIRE(1 == setupResult);
    ZT_REQUIRE_AS(lua_gettop(T) == 0, "lua_gettop( L ) == 0");
    debugger->requestThread = T;
}

std::string answerRequest(ZtDebugger* debugger, const std::string& path, const std::string& query, const std::string* body)
{
    ZtMutexScope scope(debugger->mutex);
    lua_State* T = debugger->requestThread;
    if (!T || lua_status(T) != LUA_YIELD)
        return endedResponse;
    try {
        lua_settop(T, 0);
        luaL_checkstack(T, 3, "request");
        pushArguments(T, path, query, body);
        const int setupResult = lua_resume(T, 3);
        if (setupResult != LUA_YIELD) {
            std::printf("Debugging Disaster: %s\n", lua_tostring(T, -1) ? lua_tostring(T, -1) : "(no message)");
            std::fflush(stdout);
            return endedResponse;
        }
        size_t length = 0;
        const char* text = lua_tolstring(T, -1, &length);
        // Copied before the stack is cleared, because Lua guarantees the pointer only while the
        // string stays on the stack. A yielded value that is neither string nor number becomes
        // "return nil".
        std::string response = text ? std::string(text, length) : std::string("return nil");
        lua_settop(T, 0);
        return response;
    } catch (...) {
        return endedResponse;
    }
}

void shutdownRequestThread(ZtDebugger* debugger)
{
    ZtMutexScope scope(debugger->mutex);
    lua_State* T = debugger->requestThread;
    if (!T || lua_status(T) != LUA_YIELD)
        return;
    lua_settop(T, 0);
    lua_pushnil(T);
    lua_pushnil(T);
    lua_pushstring(T, "shutdown");
    lua_resume(T, 3);
    ZT_REQUIRE_AS(lua_gettop(T) == 0, "lua_gettop( L ) == 0");
    // From here answerRequest gives the ended response, and a second shutdown returns early.
    debugger->requestThread = nullptr;
}

}
