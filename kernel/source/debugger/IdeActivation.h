// Bringing the script IDE forward when a thread halts, and letting it go when the thread goes on.
#pragma once

#include <lua.h>

namespace kernel::debugger {

// Script function: nothing to give back on this platform.
int deactivateRemoteLuaDebugger(lua_State* state);

}
