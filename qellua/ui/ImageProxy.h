// Image proxies ("qellua.qelImageInterface"): one counted image reference, null once released.
#pragma once

#include "toolkit/qelui/vellam/Drawing.h"

#include "kernel/Tessivar.h"

namespace qellua::vellam {

// The proxy's block at index; the standard argument error for any other value.
qelui::vellam::ImageP* CheckImageProxy(lua_State* L, int index);
// Pushes a proxy holding its own reference to the image (a null image gives a dead proxy); returns 1.
int newProxyFromImage(lua_State* L, qelui::vellam::ImageP image);
// Pushes the registry metatable, made on first use.
void EnsureImageMetatable(lua_State* L);
int luaopen_qelImageInterface(lua_State* L);

}
