// The searcher that lets require find script modules among the application's resources of type "lua".
#pragma once

#include "kernel/Tessivar.h"

#include <string>

namespace qellua {

// The resource name of a module: every "." replaced by "_" (names compare without regard to case).
std::u16string ModuleResourceName(const char* moduleName, size_t length);

// Argument 1 the module name: returns the loaded chunk (named by the module, the globals as its environment), the
// load error message of a broken one, or nothing when the application holds no such resource.
int LoadEmbeddedChunk(lua_State* L);

}
