// Inside the transit queues: script values into cargo blocks and back.
#pragma once

#include "kernel/source/transit/CargoFormat.h"

#include <lua.h>

namespace kernel::transit {

// Packs the value at the index into a new block, sizes first; null after a line on standard
// error when it cannot be packed (metatables, cycles, deep nesting, foreign userdata and types).
CargoBlock* packCargo(lua_State* state, int index, bool moveSemantics);
// Pushes the block's value and frees the block, also when unpacking fails.
void unpackCargo(lua_State* state, CargoBlock* block);

}
