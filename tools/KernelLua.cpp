// kernel-lua: runs a script in a universe opened as the program opens its own.
//   kernel-lua [--trace-hooks] [--list] [--coverage PATH] [--kernel-table] [--worker WFILE]
//              [--debugger PORT] [--memory-limit BYTES] (FILE [ARG]... | - [ARG]... | -e CHUNK)
// --list loads the chunk and lists its functions instead of running it; --coverage counts the lines
// that run and writes them to PATH afterwards; --kernel-table sets the global "kernel" to the
// kernel table. --worker runs WFILE in a second universe on a thread of its own while the script
// runs; both states get "kernel" and "transitQueue", handles on one queue. --debugger opens the
// remote debugger on the loopback port PORT ("0" picks one; "debugger listening on 127.0.0.1:P"
// goes to standard error) and every universe of the run with it. --memory-limit lets the script's
// universe hold at most BYTES in all once its state is open: an allocation past that fails as when
// memory is exhausted.
// Exit status: 0; 1 on a load or run error of either script; 2 on bad usage; 3 when the debugger,
// a universe or a state did not open; os.exit(n) gives n.
#include "kernel/Tessivar.h"
#include "tools/kernel_lua/ChunkFile.h"
#include "qellua/testing/CoverageReport.h"
#include "tools/kernel_lua/Listing.h"
#include "tools/kernel_lua/MemoryLimit.h"
#include "tools/kernel_lua/ScriptArguments.h"
#include "tools/kernel_lua/Worker.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

const char* const usage = "usage: kernel-lua [--trace-hooks] [--list] [--coverage PATH] [--kernel-table] "
                          "[--worker WFILE] [--debugger PORT] [--memory-limit BYTES] "
                          "(FILE [ARG]... | - [ARG]... | -e CHUNK)";

struct Invocation {
    bool traceHooks = false;
    bool list = false;
    const char* coveragePath = nullptr;
    bool kernelTable = false;
    const char* workerFile = nullptr;
    const char* debuggerPort = nullptr;
    bool limitsMemory = false;
    std::size_t memoryLimit = 0;
    kernel_lua::ScriptArguments script;
};

bool traceHooks = false;

// Stands in for the program's own exception of an already reported script error: no text.
class ReportedScriptError : public std::exception {};

void throwHook(lua_State*, const char* message)
{
    if (traceHooks)
        std::fprintf(stderr, "throw hook: %s\n", message ? message : "(null)");
    throw ReportedScriptError();
}

void catchHook(lua_State*, const std::exception* exception)
{
    if (traceHooks)
        std::fprintf(stderr, "catch hook: %s\n", exception ? exception->what() : "(none)");
}

// Options first, each at most once.
bool parseOption(int argc, char** argv, int& next, Invocation& invocation)
{
    const char* option = argv[next];
    if (std::strcmp(option, "--trace-hooks") == 0 && !invocation.traceHooks)
        invocation.traceHooks = true;
    else if (std::strcmp(option, "--list") == 0 && !invocation.list)
        invocation.list = true;
    else if (std::strcmp(option, "--coverage") == 0 && !invocation.coveragePath && next + 1 < argc)
        invocation.coveragePath = argv[++next];
    else if (std::strcmp(option, "--kernel-table") == 0 && !invocation.kernelTable)
        invocation.kernelTable = true;
    else if (std::strcmp(option, "--worker") == 0 && !invocation.workerFile && next + 1 < argc)
        invocation.workerFile = argv[++next];
    else if (std::strcmp(option, "--debugger") == 0 && !invocation.debuggerPort && next + 1 < argc)
        invocation.debuggerPort = argv[++next];
    else if (std::strcmp(option, "--memory-limit") == 0 && !invocation.limitsMemory && next + 1 < argc &&
             kernel_lua::parseMemoryLimit(argv[next + 1], invocation.memoryLimit)) {
        invocation.limitsMemory = true;
        ++next;
    } else {
        return false;
    }
    ++next;
    return true;
}

bool parse(int argc, char** argv, Invocation& invocation)
{
    int next = 1;
    while (next < argc && std::strncmp(argv[next], "--", 2) == 0)
        if (!parseOption(argc, argv, next, invocation))
            return false;
    return !(invocation.list && invocation.workerFile) &&
           kernel_lua::parseScriptArguments(argc, argv, next, invocation.script);
}

// Protected: "kernel" in the states that get it, and one queue as "transitQueue" in both states.
int setGlobals(lua_State* L)
{
    const auto* invocation = static_cast<const Invocation*>(lua_touserdata(L, 1));
    auto* worker = static_cast<lua_State*>(lua_touserdata(L, 2));
    for (lua_State* state : {L, worker}) {
        if (state && (invocation->kernelTable || worker)) {
            KrKernelTable_L(state);
            lua_setglobal(state, "kernel");
        }
    }
    if (worker) {
        lua_pushcfunction(L, ZtTransitQueue_new_L);
        lua_call(L, 0, 1);
        ZtDirectObject_copyFromLuaStateToLuaState(L, -1, worker, 0);
        lua_setglobal(worker, "transitQueue");
        lua_setglobal(L, "transitQueue");
    }
    return 0;
}

int fail(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "kernel-lua: %s\n", message ? message : "(error object is not a string)");
    return 1;
}

// The worker, when there is one, starts once the script loaded and is waited for after it.
int run(lua_State* L, const Invocation& invocation, kernel_lua::Worker* worker)
{
    if (kernel_lua::loadScript(L, invocation.script) != 0)
        return fail(L);
    if (invocation.list) {
        kernel_lua::listChunk(L);
        return 0;
    }
    lua_pushcfunction(L, setGlobals);
    lua_pushlightuserdata(L, const_cast<Invocation*>(&invocation));
    lua_pushlightuserdata(L, worker ? worker->state() : nullptr);
    if (lua_pcall(L, 2, 0, 0) != 0)
        return fail(L);
    if (worker)
        worker->start(invocation.workerFile);
    const int count = kernel_lua::pushScriptArguments(L, invocation.script);
    int status = lua_pcall(L, count, 0, 0) != 0 ? fail(L) : 0;
    if (worker && !worker->finish())
        status = 1;
    return status;
}

// Written after the run, also after a script error.
int reportCoverage(lua_State* L, const Invocation& invocation, int status)
{
    std::string error;
    if (invocation.coveragePath && !qellua::testing::writeCoverageReport(L, invocation.coveragePath, error)) {
        std::fprintf(stderr, "kernel-lua: %s\n", error.c_str());
        return 1;
    }
    return status;
}

// The universes are closed before the debugger ends, and the script's before its memory limit.
int runInUniverse(const Invocation& invocation, ZtDebugger* debugger)
{
    kernel_lua::MemoryLimit limit;
    ZtLuaUniverse* universe = ZtLuaUniverse_open(debugger, "Main Universe");
    if (!universe) {
        std::fprintf(stderr, "kernel-lua: could not open the universe\n");
        return 3;
    }
    lua_State* L = ZtLuaState_open(universe);
    if (L && invocation.limitsMemory)
        limit.apply(L, invocation.memoryLimit);
    kernel_lua::Worker worker;
    if (!L || (invocation.workerFile && !worker.open(debugger))) {
        std::fprintf(stderr, "kernel-lua: could not open a state\n");
        if (L)
            ZtLuaState_close(L);
        ZtLuaUniverse_close(universe);
        return 3;
    }
    const int status = reportCoverage(L, invocation, run(L, invocation, invocation.workerFile ? &worker : nullptr));
    ZtLuaState_close(L);
    ZtLuaUniverse_close(universe);
    return status;
}

int runKernel(const Invocation& invocation)
{
    KrInit();
    if (invocation.coveragePath) {
        KrLuaCoverage_enableLineCoverage();
        KrLuaCoverage_initCoverage();
    }
    ZtExceptions_setThrowHook(throwHook);
    ZtExceptions_setCatchExceptionHook(catchHook);
    ZtDebugger* debugger = nullptr;
    if (invocation.debuggerPort) {
        debugger = KrDebugger_open(invocation.debuggerPort);
        if (!debugger) {
            std::fprintf(stderr, "kernel-lua: debugger could not start\n");
            return 3;
        }
        std::fprintf(stderr, "debugger listening on 127.0.0.1:%s\n", KrDebugger_getListeningPorts(debugger));
        std::fflush(stderr);
    }
    const int status = runInUniverse(invocation, debugger);
    KrDebugger_terminate(debugger);
    return status;
}

}

int main(int argc, char** argv)
{
    Invocation invocation;
    if (!parse(argc, argv, invocation)) {
        std::fprintf(stderr, "%s\n", usage);
        return 2;
    }
    traceHooks = invocation.traceHooks;
    try {
        return runKernel(invocation);
    } catch (const ZtLuaException& exception) {
        std::fprintf(stderr, "kernel-lua: %s\n", exception.message());
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "kernel-lua: %s\n", exception.what());
    }
    return 1;
}
