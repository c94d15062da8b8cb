// The run locks of the native script libraries and the guard against a call that would wait for its own thread.
#include "telemetry/queries/RunAccess.h"

#include "kernel/Tessivar.h"

namespace telemetry {

namespace {

// Guards the run and list locks with one flag per thread, shared by the three guard classes. The
// script guards raise an error when the flag is set, while the quiet hold takes nothing. Whichever
// guard took the lock clears the flag after unlocking.
thread_local bool lockedByLibrary = false;

}

void refuseNestedLock(lua_State* L)
{
    if (lockedByLibrary)
        luaL_error(L, "TelemetryRun called while a run is locked");
}

ScriptListGuard::ScriptListGuard(lua_State* L, bool exclusive, RunList& list)
{
    refuseNestedLock(L);
    guard_.emplace(exclusive, list);
    // Set only once the lock is held: if taking it throws, no destructor runs to clear the flag.
    lockedByLibrary = true;
}

ScriptListGuard::~ScriptListGuard()
{
    guard_.reset();
    lockedByLibrary = false;
}

ScriptRunGuard::ScriptRunGuard(lua_State* L, bool exclusive, RunList& list)
    : ScriptRunGuard(L, checkRunId(L), exclusive, list)
{
}

ScriptRunGuard::ScriptRunGuard(lua_State* L, uint32_t id, bool exclusive, RunList& list)
{
    refuseNestedLock(L);
    guard_.emplace(id, exclusive, list);
    lockedByLibrary = true;
}

ScriptRunGuard::~ScriptRunGuard()
{
    release();
}

void ScriptRunGuard::release()
{
    // After an early release the destructor must not clear a flag that a later guard may have set.
    if (!guard_)
        return;
    guard_.reset();
    lockedByLibrary = false;
}

QuietRunHold::QuietRunHold(uint32_t id, RunList& list)
{
    if (lockedByLibrary)
        return;
    guard_.emplace(id, false, list);
    lockedByLibrary = true;
}

QuietRunHold::~QuietRunHold()
{
    // A refused hold leaves the flag alone, as it belongs to the outer guard.
    if (!guard_)
        return;
    guard_.reset();
    lockedByLibrary = false;
}

uint32_t checkRunId(lua_State* L)
{
    const lua_Integer id = luaL_checkinteger(L, 1);
    return id >= 0 && id < lua_Integer(UINT32_MAX) ? uint32_t(id) : UINT32_MAX;
}

int pushNoRun(lua_State* L)
{
    lua_pushnil(L);
    return 1;
}

}
