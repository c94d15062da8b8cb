// The theme module "Theme": colours and fonts of the current toolkit theme, and new themes made by scripts.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::theme {

// Registers the theme proxy's metatable and the global table "Theme" with its functions and constants; returns 1.
int luaopen_qelluaTheme(lua_State* L);

}
