// The debugger's scripts, embedded in the kernel library.
#pragma once

#include <lua.h>

namespace kernel::debugger {

// Pushes the script of that name, loaded as the chunk "NAME.lua"; a load failure is raised on the
// state.
void pushDebugScript(lua_State* state, const char* name);

// loadText(text [, chunk name]): loadstring for code that comes from outside the program, which
// is script text only; a precompiled chunk gives nil and a message.
int loadText_L(lua_State* state);

}
