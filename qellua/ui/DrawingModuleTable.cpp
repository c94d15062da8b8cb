// Module tables of the drawing modules.
#include "qellua/ui/DrawingModuleTable.h"

namespace qellua::vellam {

// Registers the functions, or an empty list when there are none so that luaL_register still makes
// the table, then sets the integers on that table.
int OpenModuleTable(lua_State* L, const char* name, const luaL_Reg* functions, const ModuleInteger* integers,
                    size_t integerCount)
{
    static const luaL_Reg none[] = {{nullptr, nullptr}};
    luaL_register(L, name, functions ? functions : none);
    for (size_t index = 0; index < integerCount; ++index) {
        lua_pushinteger(L, integers[index].value);
        lua_setfield(L, -2, integers[index].name);
    }
    return 1;
}

}
