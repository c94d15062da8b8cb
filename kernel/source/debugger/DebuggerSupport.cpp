// Attaching the debugger to a universe as it opens ("Debugger Support") and detaching it as the
// universe closes.
#include "kernel/source/debugger/DebuggerSupport.h"

#include "kernel/source/debugger/BreakpointPull.h"
#include "kernel/source/debugger/Breakpoints.h"
#include "kernel/source/debugger/DebugScripts.h"
#include "kernel/source/debugger/DebuggerObject.h"
#include "kernel/source/debugger/DebuggerSwitches.h"
#include "kernel/source/debugger/IdeActivation.h"
#include "kernel/source/debugger/KrDebugger.h"
#include "kernel/source/debugger/ProtoSet.h"
#include "kernel/source/debugger/Stepping.h"
#include "kernel/source/debugger/ThrowInterception.h"
#include "kernel/source/dev_utils/ZtLuaLog.h"
#include "kernel/source/lua_native_interface/KrKernelTable.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/ZtLuaUniverse.h"
#include "kernel/source/transit/TransitQueueHandles.h"

#include <lauxlib.h>

#include <atomic>
#include <string>

namespace kernel::debugger {

namespace {

// Ties a universe to the debugger and unties it again. Attaching installs the hooks, wraps the
// exception handlers and starts a debug-loop coroutine whose script leaves a breakpoint queue in
// the registry. Detaching gives the handlers back, empties and releases that queue and reports the
// end of the thread; the attachment itself is freed in a separate, later step. Ids come from this
// counter, shared by all universes and starting at 0, so the attachment's initial -1 means no loop
// was given an id.
std::atomic<int32_t> sNextThreadId{0};

// {activateRemoteLuaDebugger, deactivateRemoteLuaDebugger, setBreakpoint, pullBreakpointsFromOstrel,
// kernel, threadId, log, loadText}
void pushLoopParameters(lua_State* loop, int32_t threadId)
{
    static const luaL_Reg functions[] = {
        {"activateRemoteLuaDebugger", activateRemoteLuaDebugger_L},
        {"deactivateRemoteLuaDebugger", deactivateRemoteLuaDebugger},
        {"setBreakpoint", setBreakpoint},
        {"pullBreakpointsFromOstrel", pullBreakpointsFromOstrel},
        {"log", ZtLua_alwaysPrint_L},
        {"loadText", loadText_L},
        {nullptr, nullptr},
    };
    lua_createtable(loop, 0, 8);
    luaL_register(loop, nullptr, functions);
    // The kernel table is left on top, so the parameter table sits at -2 for lua_setfield.
    KrKernelTable_L(loop);
    lua_setfield(loop, -2, "kernel");
    lua_pushinteger(loop, threadId);
    lua_setfield(loop, -2, "threadId");
}

// The debug-loop thread, without a hook, runs KrDebugLoop.lua up to its first yield; the
// universe's breakpoint queue is then in the registry.
void startDebugLoop(lua_State* L, DebuggedUniverse* attachment)
{
    luaL_checkstack(L, 4, "Setup KrDebugLoop");
    lua_State* loop = lua_newthread(L);
    // The registry entry keeps the coroutine from being collected while the attachment holds a
    // bare pointer to it.
    lua_setfield(L, LUA_REGISTRYINDEX, "KrDebugLoop");
    // A new Lua thread inherits the hook of the one that created it, so it is cleared here.
    lua_sethook(loop, nullptr, 0, 0);
    attachment->loop = loop;
    attachment->threadId = sNextThreadId++;
    luaL_checkstack(loop, 4, "Setup KrDebugLoop");
    pushDebugScript(loop, "KrDebugLoop");
    pushLoopParameters(loop, attachment->threadId);
    // The stack holds the script's function with the parameter table above it, which becomes its
    // single argument.
    const int setupResult = lua_resume(loop, 1);
    if (setupResult != LUA_YIELD)
        ZtLua_alwaysLogString((std::string("KrDebugLoop.lua failed: ") + (lua_tostring(loop, -1) ? lua_tostring(loop, -1) : "")).c_str());
    // LUA_YIELD is 1, so a script that runs to its end (0) fails here just like one that raises an
    // error; the message is logged beforehand.
    ZT_REQUIRE(1 == setupResult);
    lua_settop(loop, 0);
    lua_getfield(L, LUA_REGISTRYINDEX, "breakpointQueue");
    // The reference taken here is given back in detachDebugger.
    attachment->breakpointQueue = ZtTransitQueue_checkRetainFromLua(L, -1);
    lua_pop(L, 1);
}

// Commands no poll will read any more.
void dropQueuedCommands(lua_State* L, ZtTransitQueue* queue)
{
    if (!queue)
        return;
    lua_checkstack(L, 1);
    // Each command taken is pushed on the stack and popped at once, so one free slot is enough for
    // a queue of any length.
    while (ZtTransitQueue_dequeueToLuaState(L, queue, 0, 0.0))
        lua_pop(L, 1);
}

// {message = "threadTerminate", id = the thread's id} on the debug queue.
void announceEnd(const DebuggedUniverse* attachment)
{
    if (attachment->threadId < 0 || !attachment->debugger->debugQueue)
        return;
    ZtTransitCargo* cargo = ZtTransitQueue_newCargo();
    ZtTransitCargo_newTable(cargo, 2);
    ZtTransitCargo_pushString(cargo, "message");
    ZtTransitCargo_pushString(cargo, "threadTerminate");
    ZtTransitCargo_pushString(cargo, "id");
    ZtTransitCargo_pushNumber(cargo, attachment->threadId);
    ZtTransitQueue_enqueueAndReleaseCargo(attachment->debugger->debugQueue, cargo);
}

}

int attachDebugger(lua_State* L)
{
    auto* universe = static_cast<ZtLuaUniverse*>(lua_touserdata(L, 1));
    if (!universe || !universe->debugger)
        return 0;
    lua_settop(L, 0);
    auto* attachment = new DebuggedUniverse;
    attachment->debugger = universe->debugger;
    // Stored before the steps that can raise an error, so releaseDebuggerAttachment can still find
    // and free it.
    universe->debuggerAttachment = attachment;
    ZtLuaUniverse_setDebugHook(universe, installPeriodicHook);
    ZtLua_setCodeCapturing(universe, 1);
    ZtLua_setCodeCaptureHook(universe, captureBreakpoints);
    installDebuggerGlobals(L);
    universe->protos = ZtLuaInternalProtos_newProtos();
    ZT_REQUIRE(universe->protos);
    lua_setprotohook(L, newOrDeletedProtoHook);
    wrapExceptionHandlers(universe, attachment);
    startDebugLoop(L, attachment);
    pushDebugScript(L, "KrCoroutineSupport");
    lua_call(L, 0, 0);
    installPeriodicHook(L);
    return 0;
}

void detachDebugger(ZtLuaUniverse* universe)
{
    DebuggedUniverse* attachment = universe->debuggerAttachment;
    if (!attachment || attachment->detached)
        return;
    // Set first: from here on attachmentOf gives null, and a second call returns early.
    attachment->detached = true;
    restoreExceptionHandlers(universe, attachment);
    // Needs the main state still open, as the commands pass over its stack.
    dropQueuedCommands(universe->mainState, attachment->breakpointQueue);
    ZtTransitQueue_release(attachment->breakpointQueue);
    attachment->breakpointQueue = nullptr;
    announceEnd(attachment);
    universe->debugHook = nullptr;
    universe->codeCaptureHook = nullptr;
    universe->codeCapturing = 0;
}

void releaseDebuggerAttachment(ZtLuaUniverse* universe)
{
    delete universe->debuggerAttachment;
    universe->debuggerAttachment = nullptr;
    ZtLuaInternalProtos_deleteProtos(universe->protos);
    universe->protos = nullptr;
}

int pushDebugQueue(lua_State* L)
{
    const ZtLuaUniverse* universe = universeOf(L);
    // Goes by the universe's debugger rather than its attachment, so a detached universe can still
    // get a handle.
    const ZtDebugger* debugger = universe ? universe->debugger : nullptr;
    if (!debugger || !debugger->debugQueue)
        return 0;
    transit::pushQueueHandle(L, debugger->debugQueue);
    return 1;
}

}
