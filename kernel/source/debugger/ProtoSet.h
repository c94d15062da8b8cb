// Every live function prototype of a debugged universe, so breakpoints reach each function of a
// chunk, kept by the virtual machine's prototype hook.
#pragma once

#include <lua.h>

namespace kernel::debugger {

// The prototype hook: runs inside the collector, also while the state closes, so it never
// throws and never touches the stack.
void newOrDeletedProtoHook(lua_State* state, void* prototype, int isNew);

}
