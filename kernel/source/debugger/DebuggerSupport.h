// Where the debugger meets the rest of the kernel: attaching to a universe as it opens, letting
// go of it as it closes, and the debug queue of the kernel table.
#pragma once

#include <lua.h>

struct ZtLuaUniverse;

namespace kernel::debugger {

// The setup procedure "Debugger Support" (argument: the universe); nothing without a debugger.
int attachDebugger(lua_State* state);
// Before the universe's close steps: its threads and errors are no longer the debugger's.
void detachDebugger(ZtLuaUniverse* universe);
// After the universe's state is closed: frees what the debugger kept of it.
void releaseDebuggerAttachment(ZtLuaUniverse* universe);

// The kernel table's getDebugQueue: a new handle on the debug queue of the universe's debugger,
// or nothing.
int pushDebugQueue(lua_State* state);

}
