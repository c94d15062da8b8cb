// Drawing-context proxies: their surfaces, suppliers and ends; owned contexts and offscreen surfaces.
#include "qellua/ui/VellamMethods.h"

#include "qellua/ui/OwnedVellam.h"
#include "qellua/ui/SupplierProxy.h"
#include "qellua/ui/SurfaceProxy.h"
#include "qellua/ui/SurfaceRegistry.h"

namespace qellua::vellam {

namespace {

using qelui::vellam::SupplierInterface;
using qelui::vellam::SurfaceP;

// Takes width, height and flag from three consecutive arguments: widthIndex 2 reads 2, 3 and 4.
// The numbers are checked before the supplier is tested, so a bad size raises an error even
// without a supplier.
SurfaceP MakeOffscreen(lua_State* L, SupplierInterface* supplier, int widthIndex)
{
    const auto width = static_cast<int32_t>(luaL_checkinteger(L, widthIndex));
    const auto height = static_cast<int32_t>(luaL_checkinteger(L, widthIndex + 1));
    const bool flag = lua_toboolean(L, widthIndex + 2) != 0;
    return supplier ? supplier->CreateOffscreenSurface(width, height, flag) : nullptr;
}

}

// The mark makes ReleaseVellamProxy delete the context, so it must come from new and have no other
// owner.
VellamProxy* PushOwnedVellamProxy(lua_State* L, qelui::vellam::Vellam* context)
{
    VellamProxy* proxy = PushTemporaryVellamProxy(L, *context);
    proxy->owned = 1;
    return proxy;
}

// Gives the script two values, the context and then its surface, or none when no surface could be
// made.
int PushOffscreenSurface(lua_State* L, SupplierInterface* supplier, int widthIndex)
{
    SurfaceP surface = MakeOffscreen(L, supplier, widthIndex);
    if (!surface)
        return 0;
    auto* context = new OwnedVellam(supplier, surface);
    PushOwnedVellamProxy(L, context);
    SurfaceProxy* proxy = PushSurfaceProxy(L, context, surface.get(), -1, nullptr, true);
    SetContextUser(context, proxy);
    return 2;
}

int ReleaseVellamProxy(lua_State* L)
{
    VellamProxy* proxy = CheckVellamProxy(L, 1);
    qelui::vellam::Vellam* context = proxy->context;
    // The pointer is saved first because invalidating detaches the proxy. The owned mark is read
    // afterwards, so InvalidateVellamProxy must leave it intact.
    InvalidateVellamProxy(proxy);
    if (context && proxy->owned)
        delete context;
    return 0;
}

int GetVellamSurface(lua_State* L)
{
    VellamProxy* holder = CheckVellamProxy(L, 1);
    qelui::vellam::Vellam* context = holder->context;
    if (!context || !context->GetSurface())
        return 0;
    // Noted before the push, which receives the holder and could change it. Only a proxy that was
    // not cached has its context set below.
    const bool cached = holder->cachedSurface != nullptr;
    SurfaceProxy* proxy = PushSurfaceProxy(L, context, context->GetSurface(), 1, holder, false);
    if (!cached)
        proxy->context = context;
    return 1;
}

int GetVellamSupplier(lua_State* L)
{
    qelui::vellam::Vellam* context = CheckVellamProxy(L, 1)->context;
    return context ? PushSupplierProxy(L, context->GetSupplier()) : 0;
}

// Returns the surface alone, with no context proxy beside it, unlike PushOffscreenSurface.
int CreateVellamOffscreenSurface(lua_State* L)
{
    qelui::vellam::Vellam* context = CheckVellamProxy(L, 1)->context;
    if (!context)
        return 0;
    const SurfaceP surface = MakeOffscreen(L, context->GetSupplier(), 2);
    if (!surface)
        return 0;
    PushSurfaceProxy(L, nullptr, surface.get(), -1, nullptr, true);
    return 1;
}

// The supplier sits at argument 1, so the size starts at 2.
int CreateSupplierOffscreenSurface(lua_State* L)
{
    return PushOffscreenSurface(L, *CheckSupplierProxy(L, 1), 2);
}

}
