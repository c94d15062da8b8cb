// The drawing-context proxy's methods beyond its text form, the owned proxies scripts make, and the supplier
// proxy's offscreen surfaces.
#pragma once

#include "qellua/ui/VellamProxy.h"

namespace qellua::vellam {

// Pushes a proxy that destroys the context when released or collected.
VellamProxy* PushOwnedVellamProxy(lua_State* L, qelui::vellam::Vellam* context);
// Makes an offscreen surface of the supplier with a context of its own; pushes the owned context proxy and a
// surface proxy drawing through that context, or nothing when the supplier makes no surface. Returns the count.
int PushOffscreenSurface(lua_State* L, qelui::vellam::SupplierInterface* supplier, int widthIndex);

int ReleaseVellamProxy(lua_State* L);
int GetVellamSurface(lua_State* L);
int GetVellamSupplier(lua_State* L);
int CreateVellamOffscreenSurface(lua_State* L);
int CreateSupplierOffscreenSurface(lua_State* L);

int luaopen_qelSurfaceInterface(lua_State* L);
int luaopen_qelluaVellam(lua_State* L);
int luaopen_qelluaSupplier(lua_State* L);

}
