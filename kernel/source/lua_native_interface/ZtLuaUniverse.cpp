// Universes and states: opening, closing, the main universe and the universe's settings.
#include "kernel/source/lua_native_interface/ZtLuaUniverse.h"

#include "kernel/source/debugger/DebuggerSupport.h"
#include "kernel/source/dev_utils/ZtLuaTraceback.h"
#include "kernel/source/lua_native_interface/ExceptionBridge.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/SetupProcs.h"
#include "kernel/source/lua_native_interface/UniverseRecord.h"

#include <lauxlib.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// Opens and closes Lua global states, each paired with a ZtLuaUniverse record, and the script
// threads inside them. openUniverse links record and state in both directions before it runs the
// setup procedures; ZtLuaUniverse_close runs the scripts' close steps, closes the state and then
// deletes the record. A state from ZtLuaState_open is a Lua thread that a registry entry keeps
// alive and a global counts. The static flags follow the main universe, which cannot be created
// again once one has been closed. Raw states have no record, anchor or count.
std::atomic<ZtLuaUniverse*> sMainLuaUniverse{nullptr};
// Raised just before the main state closes and never cleared, so it also stays true after the
// close.
std::atomic<bool> sMainLuaUniverseClosing{false};
std::atomic<bool> sMainLuaUniverseClosed{false};
// Catches re-entry: a setup procedure that asks for the main universe while it is being opened
// finds this already true.
std::atomic<bool> sCreatingMainUniverse{false};

// A pause of at most 150 and a step multiplier 1.1 times the previous one (200 and 200 give 150 and 220).
void tuneCollector(lua_State* state)
{
    // lua_gc returns the old pause as it sets the new one, so the value is lowered first and put
    // back if it was smaller: 100 becomes 150 and then 100 again.
    const int previousPause = lua_gc(state, LUA_GCSETPAUSE, 150);
    if (previousPause < 150)
        lua_gc(state, LUA_GCSETPAUSE, previousPause);
    // Setting is the way to read the multiplier; the 0 lasts only until the next line. The cast
    // drops fractions, so 205 becomes 225.
    const int previousStepMultiplier = lua_gc(state, LUA_GCSETSTEPMUL, 0);
    lua_gc(state, LUA_GCSETSTEPMUL, static_cast<int>(previousStepMultiplier * 1.1));
}

// The main state's global "ALLOCATED_STATES" changed by one (a missing value counts as 0).
void countStates(lua_State* main, int change)
{
    // One slot is enough because the old count is popped before the new one is pushed.
    lua_checkstack(main, 1);
    lua_getglobal(main, "ALLOCATED_STATES");
    const lua_Integer count = lua_tointeger(main, -1);
    lua_pop(main, 1);
    lua_pushinteger(main, count + change);
    lua_setglobal(main, "ALLOCATED_STATES");
}

// registry[light userdata of the thread] = the thread, or nil; consumes the value on top of main.
void setAnchor(lua_State* main, lua_State* thread)
{
    lua_checkstack(main, 2);
    lua_pushlightuserdata(main, thread);
    // lua_rawset wants the key below the value. The light userdata key does not keep the thread
    // alive; the value does, so storing nil releases it.
    lua_insert(main, -2);
    lua_rawset(main, LUA_REGISTRYINDEX);
}

// Calls a global named by the whole text (dots included) when it is a function.
void callGlobalFunction(lua_State* state, const char* name, bool isProtected)
{
    lua_getglobal(state, name);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    if (isProtected)
        lua_pcall(state, 0, 0, 0);
    else
        lua_call(state, 0, 0);
    // Clears the whole stack, including the message of a failed lua_pcall, so callers must have
    // nothing on it that they still need.
    lua_settop(state, 0);
}

// The scripts' steps before a universe closes.
int runCloseSteps(lua_State* main)
{
    // Unprotected here, so an error skips the coverage step and becomes the lua_cpcall status in
    // ZtLuaUniverse_close. Errors of the coverage step are dropped.
    callGlobalFunction(main, "ZtDebugger.shutdown", false);
    callGlobalFunction(main, "ZtLuaCoverage.dumpCoverage", true);
    return 0;
}

}

namespace kernel {

// The handlers are the defaults from the start, so a failure while opening ends in the catch below.
ZtLuaUniverse* openUniverse(ZtDebugger* debugger, bool isMainUniverse, const char* name, bool kernelSetupOnly)
{
    kernel::closeSetupRegistration();
    ZtLuaUniverse* universe = nullptr;
    try {
        universe = new ZtLuaUniverse{};
        universe->debugger = debugger;
        universe->isMainUniverse = isMainUniverse;
        universe->kernelSetupOnly = kernelSetupOnly;
        universe->exceptionHandlers = kernel::defaultExceptionHandlers();
        lua_State* state = luaL_newstate();
        if (!state)
            ZtThrowInsufficientMemory();
        *luai_extraword(state) = universe;
        // From here on the catch block's ZtLuaUniverse_close also closes the Lua state; before
        // this line it finds no state and only releases the record.
        universe->mainState = state;
        tuneCollector(state);
        // Installed before the pushes below, which allocate and can raise a memory error outside
        // any protected call.
        lua_atpanic(state, kernel::panicTrampoline);
        lua_pushstring(state, name);
        lua_setfield(state, LUA_REGISTRYINDEX, "universeName");
        kernel::runSetupProcs(state, 0, universe);
        return universe;
    } catch (...) {
        try {
            // The close can throw an error of the close steps, which is swallowed so that the
            // caller gets null. For a main universe whose state was already open it also sets
            // sMainLuaUniverseClosed, which rules out another attempt.
            ZtLuaUniverse_close(universe);
        } catch (...) {
        }
        return nullptr;
    }
}

}

ZtLuaUniverse* ZtLuaUniverse_open(ZtDebugger* debugger, const char* name)
{
    return kernel::openUniverse(debugger, false, name, false);
}

ZtLuaUniverse* ZtLuaUniverse_createMainUniverse(ZtDebugger* debugger)
{
    ZT_REQUIRE(!sMainLuaUniverse && !sMainLuaUniverseClosed);
    if (sCreatingMainUniverse.exchange(true))
        ZtThrowProgramError("recursive attempt to create main universe");
    // The pointer is stored only after openUniverse returns, so setup procedures running inside it
    // still get null from ZtLuaUniverse_getMain.
    sMainLuaUniverse = kernel::openUniverse(debugger, true, "main", false);
    // Cleared before the null check, so a failed open does not leave the flag set.
    sCreatingMainUniverse = false;
    ZT_REQUIRE_POINTER(sMainLuaUniverse);
    return sMainLuaUniverse;
}

// The debugger lets go of the universe before the close steps run and frees what it kept of it
// (the prototype set among it) once the state is closed. The close steps run protected, so that a
// universe whose memory is exhausted still closes; an error of theirs other than a memory error
// is raised once the universe is closed.
int ZtLuaUniverse_close(ZtLuaUniverse* universe)
{
    if (!universe)
        return 0;
    int stepsStatus = 0;
    std::string stepsError;
    if (lua_State* main = universe->mainState) {
        kernel::debugger::detachDebugger(universe);
        lua_settop(main, 0);
        stepsStatus = lua_cpcall(main, runCloseSteps, nullptr);
        // The text is copied now because lua_close frees the Lua string, while the exception is
        // thrown only at the end. An error value that is neither string nor number leaves the text
        // empty.
        if (stepsStatus != 0 && stepsStatus != LUA_ERRMEM && lua_isstring(main, -1))
            stepsError = lua_tostring(main, -1);
        lua_settop(main, 0);
        // Set first because lua_close runs finalizers, which may ask ZtLuaUniverse_mainClosing.
        // The main pointer stays set until they are done.
        if (universe->isMainUniverse)
            sMainLuaUniverseClosing = true;
        lua_close(main);
        if (universe->isMainUniverse) {
            sMainLuaUniverseClosed = true;
            sMainLuaUniverse = nullptr;
        }
    }
    kernel::debugger::releaseDebuggerAttachment(universe);
    delete universe;
    // The record is already deleted here, so the caller must drop its pointer even when this
    // throws.
    if (stepsStatus != 0 && stepsStatus != LUA_ERRMEM)
        throw ZtLuaException(stepsError.c_str(), stepsStatus);
    return 0;
}

lua_State* ZtLuaState_open(ZtLuaUniverse* universe)
{
    ZT_REQUIRE(universe);
    lua_State* main = universe->mainState;
    lua_checkstack(main, 1);
    lua_State* L = lua_newthread(main);
    ZT_REQUIRE(L);
    // Takes the thread off main's stack; from then on the registry entry alone keeps it from the
    // collector.
    setAnchor(main, L);
    // Anchored and counted before the try, so ZtLuaState_close in the catch undoes exactly what
    // was done.
    countStates(main, +1);
    try {
        kernel::runSetupProcs(L, 1, universe);
        if (universe->debugger && universe->debugHook)
            universe->debugHook(L);
    } catch (...) {
        ZtLuaState_close(L);
        return nullptr;
    }
    return L;
}

void ZtLuaState_close(lua_State* L)
{
    ZT_REQUIRE(L);
    // A state without a universe is left alone. Close each state once: a second call would lower
    // the count again.
    const ZtLuaUniverse* universe = kernel::universeOf(L);
    if (!universe)
        return;
    lua_State* main = universe->mainState;
    lua_checkstack(main, 1);
    lua_pushnil(main);
    // The collector may free the thread once the anchor is gone, so L is not used after this.
    setAnchor(main, L);
    countStates(main, -1);
}

ZtLuaUniverse* ZtLuaState_getUniverse(lua_State* state)
{
    return kernel::universeOf(state);
}

// Gives 0 for a state without a universe as well.
int ZtLuaState_isMainUniverse(lua_State* state)
{
    const ZtLuaUniverse* universe = kernel::universeOf(state);
    return universe && universe->isMainUniverse;
}

void ZtLuaState_checkMainUniverse(lua_State* state)
{
    if (ZtLuaState_isMainUniverse(state))
        return;
    std::fprintf(stderr, "ZtLuaState_checkMainUniverse failed: %p -> %p\n", static_cast<void*>(state),
        static_cast<void*>(kernel::universeOf(state)));
    ZtLua_dumpTraceback(state, "Not operating in main universe.");
    ZtThrowProgramError("Not operating in main universe.");
}

ZtLuaUniverse* ZtLuaUniverse_getMain(void)
{
    return sMainLuaUniverse;
}

int ZtLuaUniverse_isMain(ZtLuaUniverse* universe)
{
    return universe && universe->isMainUniverse;
}

int ZtLuaUniverse_mainClosing(void)
{
    return sMainLuaUniverseClosing;
}

int ZtLuaUniverse_mainClosed(void)
{
    return sMainLuaUniverseClosed;
}

ZtDebugger* ZtLuaUniverse_getDebugger(ZtLuaUniverse* universe)
{
    return universe ? universe->debugger : nullptr;
}

void* ZtLuaUniverse_getProtos(ZtLuaUniverse* universe)
{
    ZT_REQUIRE(universe);
    return universe->protos;
}

void ZtLuaUniverse_setProtos(ZtLuaUniverse* universe, void* protos)
{
    ZT_REQUIRE(universe);
    universe->protos = protos;
}

ZtExceptionHandlers* ZtLuaUniverse_getExceptionHandlers(ZtExceptionHandlers* handlers, ZtLuaUniverse* universe)
{
    ZT_REQUIRE(handlers);
    ZT_REQUIRE(universe);
    *handlers = universe->exceptionHandlers;
    return handlers;
}

// The struct is copied, so the caller's own need not outlive the call; later changes to it have no
// effect here.
void ZtLuaUniverse_setExceptionHandlers(ZtLuaUniverse* universe, const ZtExceptionHandlers* handlers)
{
    ZT_REQUIRE(universe);
    ZT_REQUIRE(handlers);
    universe->exceptionHandlers = *handlers;
}

// ZtLuaState_open calls the hook after the setup procedures, and only in a universe with a
// debugger. States already open are not visited.
void ZtLuaUniverse_setDebugHook(ZtLuaUniverse* universe, ZtDebugHook hook)
{
    ZT_REQUIRE(universe);
    universe->debugHook = hook;
}

void ZtLuaUniverse_setConfigurationHandler(ZtLuaUniverse* universe, ZtConfigurationHandler handler)
{
    ZT_REQUIRE(universe);
    universe->configurationHandler = handler;
}

const char* ZtLuaUniverse_getConfiguration(lua_State* state, void* first, void* second)
{
    const ZtLuaUniverse* universe = kernel::universeOf(state);
    if (!universe || !universe->configurationHandler)
        return nullptr;
    return universe->configurationHandler(state, first, second);
}

lua_State* ZtRawLuaState_open(void)
{
    lua_State* state = luaL_newstate();
    if (!state)
        ZtThrowInsufficientMemory();
    tuneCollector(state);
    lua_atpanic(state, kernel::panicTrampoline);
    return state;
}

// For raw states only; the main state of a universe goes through ZtLuaUniverse_close, which also
// releases the record.
void ZtRawLuaState_close(lua_State* state)
{
    if (state)
        lua_close(state);
}
