// The table Driver of telemetry-script: draining the event pump, reading tree objects, and what the scripts were told.
#pragma once

#include <string>

namespace platform {
class ManualExecutor;
}

struct lua_State;

namespace tools {

// Driver.drainPump() runs the drains the pump asked `executor` for until none is left;
// Driver.tree(tree [, all]) gives the node table of a tree object's root with its children. Then
// runs the driver's script side from `scriptFile`: Driver.newRuns, Driver.events and the
// built-in FeedHandler. False, with the error on top of the stack, when that script fails.
bool openDriverLibrary(lua_State* L, platform::ManualExecutor& executor, const std::string& scriptFile);

// Runs every pending drain.
void drainPump(platform::ManualExecutor& executor);

// The names of the events Driver.events recorded for no run, joined by ", ".
std::string eventsWithoutRun(lua_State* L);

}
