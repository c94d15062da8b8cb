// The line by which the program tells where it listens for runtimes.
#pragma once

struct lua_State;

namespace pelisca {

// Wraps Telemetry.startListening: once the listener accepts, "listening on port P" goes to standard error.
void ReportListening(lua_State* L);

}
