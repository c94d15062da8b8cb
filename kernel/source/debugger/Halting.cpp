// Resuming the debug loop from a halted thread, and arming the thread with what it answers.
#include "kernel/source/debugger/Halting.h"

#include "kernel/source/debugger/DebuggerObject.h"
#include "kernel/source/debugger/KrDebugger.h"
#include "kernel/source/debugger/Stepping.h"
#include "kernel/source/dev_utils/ZtLuaLog.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/ZtNamedIntegers.h"

#include <string>

namespace kernel::debugger {

namespace {

struct Intention {
    int32_t step = run;
    int32_t target = -1;  // the line of StepTo
};

// The loop runs on its own thread; it can take a new event only while it waits for one.
bool loopIsWaiting(const DebuggedUniverse* attachment)
{
    return lua_status(attachment->loop) == LUA_YIELD;
}

int32_t targetLine(lua_State* loop, int index)
{
    if (lua_type(loop, index) == LUA_TTABLE) {
        lua_rawgeti(loop, index, 1);
        const int32_t line = lua_type(loop, -1) == LUA_TNUMBER ? static_cast<int32_t>(lua_tointeger(loop, -1)) : -1;
        lua_pop(loop, 1);
        return line;
    }
    return lua_type(loop, index) == LUA_TNUMBER ? static_cast<int32_t>(lua_tointeger(loop, index)) : -1;
}

// Resumes the loop with (event, the thread, reason); it must yield the intention and its argument.
Intention resumeLoop(lua_State* L, DebuggedUniverse* attachment, const char* event, const char* reason)
{
    lua_State* loop = attachment->loop;
    lua_settop(loop, 0);
    lua_checkstack(loop, 3);
    lua_checkstack(L, 1);
    lua_pushstring(loop, event);
    lua_pushthread(L);
    lua_xmove(L, loop, 1);
    lua_pushstring(loop, reason);
    const int result = lua_resume(loop, 3);
    if (result != LUA_YIELD)
        ZtLua_alwaysLogString((std::string("The debug loop ended: ") + (lua_tostring(loop, -1) ? lua_tostring(loop, -1) : "")).c_str());
    ZT_REQUIRE(result == 1);
    Intention intention;
    intention.step = ZtLua_optNamedInteger_noThrow(loop, 1, &stepIntentionNames, run);
    intention.target = targetLine(loop, 2);
    lua_settop(loop, 0);
    return intention;
}

}

void haltState(lua_State* L, const char* reason)
{
    DebuggedUniverse* attachment = attachmentOf(L);
    if (!attachment || L == attachment->loop)
        return;
    if (!loopIsWaiting(attachment)) {
        ZtLua_alwaysLogString((std::string("Halt refused inside the debugger: ") + (reason ? reason : "")).c_str());
        armStep(L, run, -1);
        return;
    }
    lua_sethook(L, nullptr, 0, 0);
    const Intention intention = resumeLoop(L, attachment, "halt", reason);
    armStep(L, intention.step, intention.target);
}

void applyQueuedBreakpoints(lua_State* L)
{
    DebuggedUniverse* attachment = attachmentOf(L);
    if (attachment && L != attachment->loop && loopIsWaiting(attachment))
        resumeLoop(L, attachment, "applyBreakpoints", nullptr);
}

}

void ZtLua_breakLua(lua_State* L)
{
    kernel::debugger::armStep(L, kernel::debugger::stepOut, -1);
}
