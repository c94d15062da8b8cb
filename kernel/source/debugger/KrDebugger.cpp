// Opening and terminating the debugger: its universe "Debugger", the debug queue, the request
// thread and the HTTP server.
#include "kernel/source/debugger/KrDebugger.h"

#include "kernel/source/debugger/DebuggerConfiguration.h"
#include "kernel/source/debugger/DebuggerObject.h"
#include "kernel/source/debugger/RequestThread.h"
#include "kernel/source/lua_native_interface/ExceptionBridge.h"
#include "kernel/source/lua_native_interface/ZtLuaUniverse.h"

#include <cstdio>
#include <cstring>

namespace {

// The debugger's own errors (a request's bad arguments among them) are not the application's:
// they are thrown without the throw hook.
[[noreturn]] void quietThrowHandler(void*, lua_State* L, int status)
{
    // Handled first, before any message text is built. Either way the error leaves as a C++
    // exception, which during startup is caught in KrDebugger_open.
    if (status == LUA_ERRMEM)
        ZtThrowInsufficientMemory();
    throw ZtLuaException(kernel::errorMessageFor(L, status), status);
}

// Serves both a failed start, where later members may not have been set, and KrDebugger_terminate,
// which has already dropped the server and the queue. The server goes first because its callback
// holds a plain pointer to the debugger; the state is closed before the universe it was opened in.
void closeDebugger(ZtDebugger* debugger)
{
    debugger->server.reset();
    ZtTransitQueue_release(debugger->debugQueue);
    debugger->debugQueue = nullptr;
    if (debugger->state)
        ZtLuaState_close(debugger->state);
    ZtLuaUniverse_close(debugger->universe);
    ZtMutex_delete(debugger->mutex);
    delete debugger;
}

// The queue, the request thread, then the server: requests come only once they can be answered.
bool startDebugger(ZtDebugger* debugger, const char* listeningPorts, const std::string& address)
{
    debugger->universe = kernel::openUniverse(nullptr, false, "Debugger", true);
    if (!debugger->universe)
        return false;
    // Installed before the state is opened, so the configuration lookup and queue creation below
    // already run under the quiet handler.
    const ZtExceptionHandlers handlers = {quietThrowHandler, kernel::defaultPanicHandler, nullptr};
    ZtLuaUniverse_setExceptionHandlers(debugger->universe, &handlers);
    debugger->mutex = ZtMutex_new();
    debugger->state = ZtLuaState_open(debugger->universe);
    if (!debugger->mutex || !debugger->state)
        return false;
    // A disabled debugger stops here, before a queue, a request thread or a port exists, and
    // prints nothing.
    if (!kernel::debugger::configurationNotFalse(debugger->state, "ZtDebugger", "enabled"))
        return false;
    lua_pushcfunction(debugger->state, ZtTransitQueue_new_L);
    lua_call(debugger->state, 0, 1);
    // Takes a reference of its own, so the queue outlives the Lua value popped next.
    // ZtTransitQueue_release gives that reference back.
    debugger->debugQueue = ZtTransitQueue_checkRetainFromLua(debugger->state, -1);
    lua_pop(debugger->state, 1);
    kernel::debugger::startRequestThread(debugger);
    debugger->server = kernel::debugger::DebugServer::start(address,
        [debugger](const std::string& path, const std::string& query, const std::string* body) {
            return kernel::debugger::answerRequest(debugger, path, query, body);
        });
    if (!debugger->server) {
        std::printf("Cannot listen on %s\n", listeningPorts);
        std::fflush(stdout);
        return false;
    }
    // The port actually bound, without an address: asking for "0" may store something like
    // "49152".
    std::snprintf(debugger->listeningPorts, sizeof debugger->listeningPorts, "%d", debugger->server->port());
    return true;
}

}

ZtDebugger* KrDebugger_open(const char* listeningPorts)
{
    // Parsed before anything is allocated, so a bad text needs no cleanup.
    const std::optional<std::string> address = kernel::debugger::loopbackAddress(listeningPorts);
    if (!address) {
        std::printf("Cannot listen on %s\n", listeningPorts ? listeningPorts : "(null)");
        std::fflush(stdout);
        return nullptr;
    }
    auto* debugger = new ZtDebugger;
    try {
        if (startDebugger(debugger, listeningPorts, *address))
            return debugger;
    } catch (...) {
    }
    // Reached both when startDebugger returns false and when it throws; the caller sees null in
    // either case.
    closeDebugger(debugger);
    return nullptr;
}

void KrDebugger_terminate(ZtDebugger* debugger)
{
    if (!debugger)
        return;
    // Shutdown runs in this order: no new requests can arrive once the server is gone, then the
    // queue is released, and the request thread is shut down before closeDebugger deletes the
    // object that thread was started with. The queue pointer is nulled because closeDebugger
    // releases it again.
    debugger->server.reset();
    ZtTransitQueue_release(debugger->debugQueue);
    debugger->debugQueue = nullptr;
    kernel::debugger::shutdownRequestThread(debugger);
    closeDebugger(debugger);
}

const char* KrDebugger_getListeningPorts(const ZtDebugger* debugger)
{
    // The text lives inside the debugger object, so the pointer is good only until
    // KrDebugger_terminate.
    return debugger ? debugger->listeningPorts : nullptr;
}
