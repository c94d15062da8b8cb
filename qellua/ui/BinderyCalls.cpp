// The method lookup of script objects, run inside the protected call.
#include "qellua/ui/BinderyCalls.h"

namespace qellua::ui {

int CallNamedMethod(lua_State* L)
{
    lua_getfield(L, 2, lua_tostring(L, 1));
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

}
