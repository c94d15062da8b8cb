// The string module "qelString": localisation, placeholders, full Unicode case mapping, UTF-16 bytes, trimming and
// regular expressions on byte strings.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua {

// Registers the global table "qelString" and leaves it on the stack.
void RegisterStringModule(lua_State* L);

}
