// The service modules' opening.
#include "qellua/services/ModuleTables.h"

#include "qellua/ui/ProxyMetatable.h"

namespace qellua::services {

// Opens service modules in two steps, first the metatable and then the global library table, each
// filled from an array ended by a null entry.
const luaL_Reg kNoFunctions[] = {{nullptr, nullptr}};

int OpenLibrary(lua_State* L, const char* metatable, const luaL_Reg* methods, const char* library,
                const luaL_Reg* functions)
{
    ui::EnsureProxyMetatable(L, metatable, methods);
    luaL_register(L, library, functions);
    return 1;
}

}
