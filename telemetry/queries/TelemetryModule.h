// The Telemetry script library: listening, opening files, runs from tables, limits, switches and metadata.
#pragma once

struct lua_State;

namespace telemetry {

// Registers the global table Telemetry and the "optimize.ProgressMonitor" type, keeps the state
// for the notifications into the scripts and makes them the main-thread pump's handlers.
void openTelemetryModule(lua_State* L);
// At shutdown, after the state is closed: notifications are dropped from then on.
void closeTelemetryModule();

}
