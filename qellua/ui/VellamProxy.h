// Drawing-context proxies ("qellua.qelVellam"): the temporary proxy a draw callback gets, dead once it returns.
#pragma once

#include "toolkit/qelui/vellam/Vellam.h"

#include "kernel/Tessivar.h"

#include <cstdint>

namespace qellua::vellam {

struct SurfaceProxy;

struct VellamProxy {
    // Null once the proxy is dead.
    qelui::vellam::Vellam* context;
    // The surface proxy handed out first; null until then.
    SurfaceProxy* cachedSurface;
    // 1: the proxy destroys the context when released or collected; 0: the context belongs to the toolkit.
    uint8_t owned;
};

// Pushes a proxy that does not own the context; the proxy is the one value pushed.
VellamProxy* PushTemporaryVellamProxy(lua_State* L, qelui::vellam::Vellam& context);
// Ends the context for the scripts: a script that kept the proxy can no longer reach it.
void InvalidateVellamProxy(VellamProxy* proxy);
// The proxy at index; the standard argument error for any other value.
VellamProxy* CheckVellamProxy(lua_State* L, int index);
// Pushes the registry metatable, made on first use.
void EnsureVellamMetatable(lua_State* L);

}
