// The Driver functions of the application's workspace and command chain: loadWorkspace(path),
// saveWorkspace(path), printWorkspace(), command(id), activate(status) and paint().
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::testing {

// Sets the functions on the table at the index.
void AddWorkspaceDriver(lua_State* L, int index);

}
