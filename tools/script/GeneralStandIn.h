// The General library's functions that the run-side scripts call, standing in until the shell exists.
#pragma once

struct lua_State;

namespace tools {

// General.currentTimeMillis (milliseconds since opening, on a monotonic clock) and
// General.getTelemetryConfigFilePaths (the configuration file in the home folder).
void openGeneralStandIn(lua_State* L);

}
