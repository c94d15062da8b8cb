// The global module tables of the drawing modules: functions and integer constants.
#pragma once

#include "kernel/Tessivar.h"

#include <cstddef>
#include <cstdint>

namespace qellua::vellam {

struct ModuleInteger {
    const char* name;
    int32_t value;
};

// Makes (or reuses) the global table of the name with the functions and the integers and leaves it on the stack;
// returns 1.
int OpenModuleTable(lua_State* L, const char* name, const luaL_Reg* functions, const ModuleInteger* integers = nullptr,
                    size_t integerCount = 0);

}
