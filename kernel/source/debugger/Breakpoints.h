// Breakpoints: halts set in the functions of a chunk whose hook stops the thread, set again in
// every chunk loaded later under the name of a breakpoint.
#pragma once

#include <lua.h>

#include <cstddef>

namespace kernel::debugger {

// The hook of every breakpoint's halt.
void breakpointHook(lua_State* state, lua_Debug* record);
// Script function of the debug loop: setBreakpoint(chunk name, line, set) -> functions changed.
int setBreakpoint(lua_State* state);
// The universe's code-capture hook: the registry's breakpoints whose chunk name equals the
// loaded chunk's, ignoring case, are set in it.
void captureBreakpoints(lua_State* state, const char* buffer, size_t length, const char* chunkName);

}
