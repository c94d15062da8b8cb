// The debugger object, and what it keeps of each universe opened with it.
#pragma once

#include "kernel/source/debugger/DebugServer.h"
#include "kernel/source/lua_native_interface/UniverseRecord.h"
#include "kernel/source/lua_native_interface/ZtExceptions.h"
#include "kernel/source/threading/ZtThreadUtils.h"
#include "kernel/source/transit/ZtTransitQueue.h"

#include <lua.h>

#include <cstdint>
#include <memory>

struct ZtDebugger {
    std::unique_ptr<kernel::debugger::DebugServer> server;
    ZtTransitQueue* debugQueue = nullptr;  // halts, new and ended threads, for the request thread
    ZtLuaUniverse* universe = nullptr;     // "Debugger"
    lua_State* state = nullptr;
    ZtMutex* mutex = nullptr;              // one request at a time
    lua_State* requestThread = nullptr;    // runs KrDebugBottleneck.lua
    char listeningPorts[256] = {};         // the port bound
};

namespace kernel::debugger {

struct DebuggedUniverse {
    ZtDebugger* debugger = nullptr;
    lua_State* loop = nullptr;                 // the debug-loop thread, anchored in the registry
    ZtTransitQueue* breakpointQueue = nullptr;  // commands for running threads, read at each poll
    ZtExceptionHandlers previousHandlers{};    // the universe's own, called after the debugger's
    int32_t threadId = -1;
    bool detached = false;
};

// What the debugger keeps of the state's universe; null without a debugger or once detached.
inline DebuggedUniverse* attachmentOf(lua_State* state)
{
    const ZtLuaUniverse* universe = universeOf(state);
    DebuggedUniverse* attachment = universe ? universe->debuggerAttachment : nullptr;
    return attachment && !attachment->detached ? attachment : nullptr;
}

}
