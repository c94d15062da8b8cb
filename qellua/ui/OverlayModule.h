// Overlay proxies ("qellua.Overlay"): a borrowed script-backed overlay, cleared when the overlay goes.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::trackview {

class LuaBackedOverlay;

struct OverlayProxy {
    // Null once the overlay went.
    LuaBackedOverlay* overlay;
};

// Pushes a new proxy of the overlay; returns 1.
int PushOverlayProxy(lua_State* L, LuaBackedOverlay* overlay);
// The overlay of the proxy at index: null when the value is not a userdata or the proxy is dead; the standard
// argument error for another userdata.
LuaBackedOverlay* CheckOverlayProxy(lua_State* L, int index);
void EnsureOverlayMetatable(lua_State* L);

}
