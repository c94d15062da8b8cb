// "optimize.ProgressMonitor": a native operation's progress monitor lent to the scripts for the length of a call.
#pragma once

namespace panels {
class IProgressMonitor;
}

struct lua_State;

namespace telemetry {

constexpr const char* progressMonitorTypeName = "optimize.ProgressMonitor";

// The metatable, its own __index, with reportProgress and isCanceled.
void registerProgressMonitorType(lua_State* L);

// Pushes a userdata holding the monitor, which the userdata does not own.
void pushProgressMonitor(lua_State* L, panels::IProgressMonitor* monitor);
// Ends the loan of the monitor in the userdata at `index`: its methods then raise a script error.
void expireProgressMonitor(lua_State* L, int index);

}
