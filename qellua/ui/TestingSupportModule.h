// The testing module "luaTestingSupport": scripts stand in for the user of a control's value.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::ui::LuaTestingSupport {

// Registers the global table "luaTestingSupport" and leaves it on the stack; returns 1. The program never opens it.
int InitLua(lua_State* L);

}
