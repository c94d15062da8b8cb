// Surface proxies: their push with the caching and registration by context, and their check.
#include "qellua/ui/SurfaceProxy.h"

#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/SurfaceRegistry.h"
#include "qellua/ui/VellamProxy.h"

namespace qellua::vellam {

namespace {

// Wraps a drawing surface in a userdata whose metatable, found by name, is what the check compares
// against. A registered proxy is cached in its holder, if there is one, and listed in the
// registry, which kills it when its context ends; an unregistered one holds its own counted
// reference instead. The holder's cachedSurface pointer and its environment table are set
// together: the pointer tells that a proxy exists, the table keeps that userdata from being
// collected.
const char* const kMetatable = "qellua.qelSurfaceInterface";

// The holder's environment keeps its cached proxy alive while the holder lives.
void AnchorInHolder(lua_State* L, int holderIndex, int proxyIndex)
{
    // Both indices must be absolute, since this new table would shift relative ones. lua_setfenv
    // pops it, so the stack ends as it began.
    lua_createtable(L, 1, 0);
    lua_pushvalue(L, proxyIndex);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, holderIndex);
}

}

void EnsureSurfaceMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, SurfaceMethods());
}

SurfaceProxy* PushSurfaceProxy(lua_State* L, qelui::vellam::Vellam* context, qelui::vellam::SurfaceInterface* surface,
                               int holderIndex, VellamProxy* holder, bool unregistered)
{
    luaL_checkstack(L, 3, "Cannot grow stack for a surface proxy");
    // Made absolute before any push can shift it: with five values on the stack, -1 becomes 5.
    // Pseudo-indices stay as they are.
    holderIndex = holderIndex < 0 && holderIndex > LUA_REGISTRYINDEX ? lua_gettop(L) + holderIndex + 1 : holderIndex;
    if (!unregistered && holder && holder->cachedSurface) {
        lua_getfenv(L, holderIndex);
        lua_rawgeti(L, -1, 1);
        lua_remove(L, -2);
        return holder->cachedSurface;
    }
    // The context field starts null even when a context is passed; SetContextUser is what sets it.
    auto* proxy = static_cast<SurfaceProxy*>(lua_newuserdata(L, sizeof(SurfaceProxy)));
    *proxy = SurfaceProxy{nullptr, surface, static_cast<uint8_t>(unregistered ? 1 : 0)};
    if (unregistered) {
        surface->AddRef();
    } else {
        if (holder) {
            holder->cachedSurface = proxy;
            AnchorInHolder(L, holderIndex, lua_gettop(L));
        }
        // Listed even without a holder, because this proxy takes no reference and relies on
        // EndContext to clear its surface pointer.
        RegisterOwnSurfaceProxy(context, proxy);
    }
    EnsureSurfaceMetatable(L);
    lua_setmetatable(L, -2);
    return proxy;
}

SurfaceProxy* CheckSurfaceProxy(lua_State* L, int index)
{
    return static_cast<SurfaceProxy*>(luaL_checkudata(L, index, kMetatable));
}

}
