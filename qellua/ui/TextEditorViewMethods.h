// The method list of the editor view's metatable.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::ui::editorview {

// The view's methods with its "__gc", ending with the null entry.
extern const luaL_Reg kViewMethods[];

}
