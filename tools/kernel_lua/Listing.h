// The listing of a loaded chunk: each function in depth-first order, its header and one line per
// instruction as luac prints them without their comments.
#pragma once

#include <lua.h>

namespace kernel_lua {

// Lists the chunk on top of the stack, which stays there.
void listChunk(lua_State* state);

}
