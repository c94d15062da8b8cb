// The TelemetryRun script library: per-run queries and commands keyed by run id.
#pragma once

struct lua_State;

namespace telemetry {

// Registers the global table TelemetryRun.
void openTelemetryRunLibrary(lua_State* L);

}
