// Surface proxies ("qellua.qelSurfaceInterface"): a drawing surface lent to scripts with the context it was reached by.
#pragma once

#include "toolkit/qelui/vellam/Vellam.h"

#include "kernel/Tessivar.h"

#include <cstdint>

namespace qellua::vellam {

struct VellamProxy;

struct SurfaceProxy {
    // The context whose supplier makes pens, brushes and fonts; null when the proxy has none.
    qelui::vellam::Vellam* context;
    // Null once the proxy is dead.
    qelui::vellam::SurfaceInterface* surface;
    // 1: an offscreen surface holding one counted reference, tracked by no context; 0: a context's own surface.
    uint8_t unregistered;
};

// Pushes a proxy of the surface. A registered request is cached in the holder and dies with the context; a holder
// that caches one already pushes that one again. An unregistered proxy takes a counted reference to the surface.
SurfaceProxy* PushSurfaceProxy(lua_State* L, qelui::vellam::Vellam* context, qelui::vellam::SurfaceInterface* surface,
                               int holderIndex, VellamProxy* holder, bool unregistered);
// The proxy at index; the standard argument error for any other value.
SurfaceProxy* CheckSurfaceProxy(lua_State* L, int index);
// Pushes the registry metatable, made on first use.
void EnsureSurfaceMetatable(lua_State* L);
// The methods of the metatable.
const luaL_Reg* SurfaceMethods();

}
