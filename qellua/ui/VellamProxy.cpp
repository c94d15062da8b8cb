// The drawing-context proxy's metatable and its temporary proxies.
#include "qellua/ui/VellamProxy.h"

#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/SurfaceRegistry.h"
#include "qellua/ui/VellamMethods.h"

namespace qellua::vellam {

namespace {

// Wraps a drawing context in a userdata for one draw callback: the push stores the context's
// address in a fresh block, methods reach it through CheckVellamProxy, and invalidation ends the
// context and clears the field. A script may keep the block longer than the callback, so a null
// context marks a dead proxy.
const char* const kMetatable = "qellua.qelVellam";

int ToString(lua_State* L)
{
    return qellua::ui::PushAddressText(L, "qelVellam", CheckVellamProxy(L, 1)->context);
}

const luaL_Reg methods[] = {
    {"__tostring", ToString},
    {"__gc", ReleaseVellamProxy},
    {"Release", ReleaseVellamProxy},
    {"GetSurface", GetVellamSurface},
    {"GetSupplier", GetVellamSupplier},
    {"CreateOffscreenSurface", CreateVellamOffscreenSurface},
    {nullptr, nullptr},
};

}

void EnsureVellamMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, methods);
}

VellamProxy* PushTemporaryVellamProxy(lua_State* L, qelui::vellam::Vellam& context)
{
    auto* proxy = static_cast<VellamProxy*>(lua_newuserdata(L, sizeof(VellamProxy)));
    *proxy = VellamProxy{&context, nullptr, 0};
    EnsureVellamMetatable(L);
    lua_setmetatable(L, -2);
    return proxy;
}

void InvalidateVellamProxy(VellamProxy* proxy)
{
    if (!proxy || !proxy->context)
        return;
    // Needs the address, so it comes before the field is cleared; the null then makes a second
    // call return early.
    EndContext(proxy->context);
    proxy->context = nullptr;
}

VellamProxy* CheckVellamProxy(lua_State* L, int index)
{
    return static_cast<VellamProxy*>(luaL_checkudata(L, index, kMetatable));
}

}
