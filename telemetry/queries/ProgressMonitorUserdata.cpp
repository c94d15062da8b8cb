// The progress-monitor userdata and its two methods.
#include "telemetry/queries/ProgressMonitorUserdata.h"

#include "panels/IProgressMonitor.h"

#include "kernel/Tessivar.h"

namespace telemetry {

namespace {

panels::IProgressMonitor*& monitorSlot(lua_State* L, int index)
{
    return *static_cast<panels::IProgressMonitor**>(luaL_checkudata(L, index, progressMonitorTypeName));
}

panels::IProgressMonitor& checkMonitor(lua_State* L)
{
    panels::IProgressMonitor* monitor = monitorSlot(L, 1);
    // luaL_error does not return, so the dereference below is reached only with a non-null
    // pointer.
    if (!monitor)
        luaL_error(L, "%s used after its operation ended", progressMonitorTypeName);
    return *monitor;
}

int reportProgress(lua_State* L)
{
    panels::IProgressMonitor& monitor = checkMonitor(L);
    monitor.reportProgress(luaL_checknumber(L, 2));
    return 0;
}

int isCanceled(lua_State* L)
{
    lua_pushboolean(L, checkMonitor(L).isCanceled());
    return 1;
}

const luaL_Reg methods[] = {
    {"reportProgress", reportProgress},
    {"isCanceled", isCanceled},
    {nullptr, nullptr},
};

}

void registerProgressMonitorType(lua_State* L)
{
    luaL_newmetatable(L, progressMonitorTypeName);
    // The metatable serves as its own __index, so method lookups on the userdata find the
    // functions registered next.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, methods);
    lua_pop(L, 1);
}

void pushProgressMonitor(lua_State* L, panels::IProgressMonitor* monitor)
{
    // The userdata holds just the pointer and has no part in the monitor's lifetime.
    auto** block = static_cast<panels::IProgressMonitor**>(lua_newuserdata(L, sizeof monitor));
    *block = monitor;
    luaL_getmetatable(L, progressMonitorTypeName);
    lua_setmetatable(L, -2);
}

// Scripts may keep the userdata, so clearing its pointer turns later calls into the error of
// checkMonitor. The type at index is not checked here; the caller must pass a progress-monitor
// userdata.
void expireProgressMonitor(lua_State* L, int index)
{
    *static_cast<panels::IProgressMonitor**>(lua_touserdata(L, index)) = nullptr;
}

}
