// Inside the setup procedures: closing registration and running the lists.
#pragma once

#include <lua.h>

struct ZtLuaUniverse;

namespace kernel {

// From the first universe opening on, no setup procedure can be registered.
void closeSetupRegistration();

// The kernel list, then (unless the universe is opened with the kernel setup only) the
// application list, for one kind; a failing procedure ends in a ZtLuaException.
void runSetupProcs(lua_State* state, int kind, ZtLuaUniverse* universe);

}
