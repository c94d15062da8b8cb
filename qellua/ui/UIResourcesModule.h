// The module "qellua.qelUIResources": the images and cursors of the toolkit's, the framework's and the
// application's resource sets.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::ui {

// Makes the metatable "qellua.qelUIResources" and the global module table "qelUIResources"; returns the table.
int luaopen_qelluaResources(lua_State* L);

}
