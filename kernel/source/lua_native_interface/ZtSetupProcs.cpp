// Kernel start-up and the two ordered lists of setup procedures.
#include "kernel/source/lua_native_interface/ZtSetupProcs.h"

#include "kernel/source/debugger/DebuggerSupport.h"
#include "kernel/source/dev_utils/ZtLuaDump.h"
#include "kernel/source/dev_utils/ZtLuaLog.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/SetupProcs.h"
#include "kernel/source/lua_native_interface/UniverseRecord.h"
#include "kernel/source/threading/ThreadInternals.h"

#include <lauxlib.h>
#include <lualib.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <string>

// One entry of a setup list; entries are never freed.
struct ZtSetupProc {
    ZtSetupProc* next;
    int32_t kind;
    lua_CFunction procedure;
    int32_t priority;
    // Room for 47 characters and the terminator; snprintf cuts a longer name.
    char name[48];
};

namespace {

// Priorities order entries within one list only: runSetupProcs finishes this list before it starts
// the application's.
ZtSetupProc* sKernelSetupProcs = nullptr;
ZtSetupProc* sApplicationSetupProcs = nullptr;
// Once set it stays set, and insertSetupProc then refuses new entries, so the lists do not change
// while runList walks them.
std::atomic<bool> sCreatedAnyUniverses{false};
// True while failSetupProc logs, so a setup failure caused by the logging itself is thrown at once
// and not logged in turn.
bool sReportingSetupFailure = false;

// After every entry of a lower or equal priority.
void insertSetupProc(ZtSetupProc*& list, int32_t priority, const char* name, lua_CFunction setupProc, int32_t kind)
{
    ZT_REQUIRE(name);
    ZT_REQUIRE(setupProc);
    ZT_REQUIRE(!sCreatedAnyUniverses);
    ZtSetupProc* newProc = new (std::nothrow) ZtSetupProc{};
    ZT_REQUIRE(newProc);
    std::snprintf(newProc->name, sizeof newProc->name, "%s", name);
    newProc->kind = kind;
    newProc->procedure = setupProc;
    newProc->priority = priority;
    // link is the pointer to be changed, so inserting at the head needs no special case. With
    // -900, 0, 0 in the list, a new 0 passes all three and goes last, while a new -950 stops at
    // the head.
    ZtSetupProc** link = &list;
    while (*link && (*link)->priority <= priority)
        link = &(*link)->next;
    newProc->next = *link;
    *link = newProc;
}

// Logs the failure and raises it on the state, outside any protected call: the panic path ends
// it as a ZtLuaException.
[[noreturn]] void failSetupProc(lua_State* L, const char* name)
{
    if (sReportingSetupFailure)
        ZtThrowProgramError("Unable to launch the application.");
    sReportingSetupFailure = true;
    // Whatever the logging throws is dropped, so the flag is cleared and the setup failure itself
    // is still raised.
    try {
        ZtLua_alwaysLogString((std::string("Lua state setup proc ") + name + " failed").c_str());
        ZtLua_dumpStack(L, "Contents of stack after failure");
    } catch (...) {
    }
    sReportingSetupFailure = false;
    lua_checkstack(L, 3);
    // lua_cpcall left the error value on top. It stays on the stack below the new text, which
    // keeps this pointer valid.
    const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    luaL_where(L, 1);
    if (message)
        lua_pushfstring(L, "Lua state setup proc \"%s\" failed: %s", name, message);
    else
        lua_pushfstring(L, "Lua state setup proc \"%s\" failed", name);
    lua_concat(L, 2);
    lua_error(L);
    ZtThrowProgramError("Unable to launch the application.");  // lua_error does not return
}

void runList(const ZtSetupProc* list, lua_State* L, int kind, ZtLuaUniverse* universe)
{
    ZT_REQUIRE(L);
    for (const ZtSetupProc* entry = list; entry; entry = entry->next) {
        if (entry->kind != kind)
            continue;
        // Clears leftovers, so that after a failure the stack dump shows what this procedure's
        // call left.
        lua_settop(L, 0);
        // The procedure gets the universe as its one argument, a light userdata, and its errors
        // are caught here.
        if (lua_cpcall(L, entry->procedure, universe) != 0)
            failSetupProc(L, entry->name);
    }
}

int openStandardLibraries(lua_State* L)
{
    luaL_openlibs(L);
    return 0;
}

}

namespace kernel {

void closeSetupRegistration()
{
    sCreatedAnyUniverses = true;
}

void runSetupProcs(lua_State* state, int kind, ZtLuaUniverse* universe)
{
    runList(sKernelSetupProcs, state, kind, universe);
    if (!universe->kernelSetupOnly)
        runList(sApplicationSetupProcs, state, kind, universe);
}

}

void KrInit(void)
{
    insertSetupProc(sKernelSetupProcs, -1000, "Lua standard libraries", openStandardLibraries, 0);
    // This goes on the application list, so a universe with kernelSetupOnly set does not run it.
    ZtLuaState_addSetupProc(-900, "Debugger Support", kernel::debugger::attachDebugger, 0);
    kernel::recordMainThread();
}

void ZtLuaState_addSetupProc(int32_t priority, const char* name, lua_CFunction setupProc, int32_t kind)
{
    insertSetupProc(sApplicationSetupProcs, priority, name, setupProc, kind);
}
