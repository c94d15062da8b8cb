// The supplier proxy's metatable and its push and check.
#include "qellua/ui/SupplierProxy.h"

#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/VellamMethods.h"

namespace qellua::vellam {

namespace {

using qelui::vellam::SupplierInterface;

// Wraps a drawing supplier in a userdata so that scripts can call its methods. The push function
// stores the pointer in a new block and attaches the metatable, and the check function later
// recognises the block by this metatable name.
const char* const kMetatable = "qellua.vellam.qelSupplierInterface";

int ToString(lua_State* L)
{
    return qellua::ui::PushAddressText(L, "qelSupplierInterface", CheckSupplierProxy(L, 1));
}

int Collect(lua_State*)
{
    return 0;
}

const luaL_Reg methods[] = {
    {"__gc", Collect},
    {"__tostring", ToString},
    {"CreateOffscreenSurface", CreateSupplierOffscreenSurface},
    {nullptr, nullptr},
};

}

void EnsureSupplierMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, methods);
}

int PushSupplierProxy(lua_State* L, SupplierInterface* supplier)
{
    auto** block = static_cast<SupplierInterface**>(lua_newuserdata(L, sizeof(SupplierInterface*)));
    *block = supplier;
    // Leaves the metatable on top of the stack, which puts the block at -2 for the next call.
    EnsureSupplierMetatable(L);
    lua_setmetatable(L, -2);
    return 1;
}

SupplierInterface** CheckSupplierProxy(lua_State* L, int index)
{
    return static_cast<SupplierInterface**>(luaL_checkudata(L, index, kMetatable));
}

}
