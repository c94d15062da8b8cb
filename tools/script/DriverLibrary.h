// The table Driver of telemetry-script: draining the event pump, reading tree objects, and what the scripts were told.
#pragma once

#include <string>

struct lua_State;

namespace tools {

class MainThreadQueue;

// Driver.drainPump() runs the work posted to the main thread until none is left; Driver.run([s])
// serves it until Driver.quit() (true) or until s seconds have passed (false); Driver.now() is a
// monotonic clock in seconds; Driver.tree(tree [, all]) gives the node table of a tree object's root
// with its children. Then runs the driver's script side from `scriptFile`: Driver.newRuns,
// Driver.events and the built-in FeedHandler. False, with the error on top of the stack, when that
// script fails.
bool openDriverLibrary(lua_State* L, MainThreadQueue& mainThread, const std::string& scriptFile);

// Runs the posted work until none is left.
void drainPump(MainThreadQueue& mainThread);

// The names of the events Driver.events recorded for no run, joined by ", ".
std::string eventsWithoutRun(lua_State* L);

}
