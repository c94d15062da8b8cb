// Halting a thread of a debugged universe: its debug loop takes over until the debugger lets the
// thread go on with a step intention.
#pragma once

#include <lua.h>

namespace kernel::debugger {

// Nothing on the debug-loop thread itself; a halt while the loop is busy is refused (the thread
// runs on).
void haltState(lua_State* state, const char* reason);
// Lets the debug loop apply the breakpoint commands queued for the universe.
void applyQueuedBreakpoints(lua_State* state);

}
