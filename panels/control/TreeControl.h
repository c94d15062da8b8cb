// The control half of "optimize.VirtualizedTree": binding a tree object to the bindings' multi-column tree,
// the sort methods of its columns, its comparators and the find over its rows.
#pragma once

struct lua_State;

namespace panels::control {

// Adds bindTree, unbindTree, setColumnSortMethods, compareRows, compareTopLevelRows, updateFindResults and
// getFindResult to the type's metatable, registering the type first when it is not yet; leaves the
// metatable on the stack.
void registerTreeControl(lua_State* L);

}
