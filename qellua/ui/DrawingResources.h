// Pen, shader and path proxies as the surface operations take them.
#pragma once

#include "toolkit/qelui/vellam/Drawing.h"

#include "kernel/Tessivar.h"

namespace qellua::vellam {

// Each returns the resource of the proxy at index, null for a dead proxy; the standard argument error for any
// other value.
qelui::vellam::PenInterface* CheckPenProxy(lua_State* L, int index);
qelui::vellam::ShaderInterface* CheckShaderProxy(lua_State* L, int index);
qelui::vellam::PathInterface* CheckPathProxy(lua_State* L, int index);

// Each pushes its registry metatable, made on first use.
void EnsurePenMetatable(lua_State* L);
void EnsureShaderMetatable(lua_State* L);
void EnsurePathMetatable(lua_State* L);

int luaopen_PenInterface(lua_State* L);
int luaopen_ShaderInterface(lua_State* L);
int luaopen_qelPathInterface(lua_State* L);

}
