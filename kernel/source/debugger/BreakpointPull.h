// Pulling the IDE's breakpoints when the first debugged universe opens.
#pragma once

#include <lua.h>

namespace kernel::debugger {

// Script function of the debug loop: the IDE's breakpoint list as text; nil and what went wrong
// when the pull failed; nothing when there is no pull (switched off, or no ZtDebugger.idePort).
int pullBreakpointsFromOstrel(lua_State* state);

}
