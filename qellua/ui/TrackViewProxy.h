// Track view proxies ("qellua.qelTrackView"): one borrowed track view pointer, cleared by whoever lent it.
#pragma once

#include "toolkit/kirn/trackview/TrackView.h"

#include "kernel/Tessivar.h"

namespace qellua::trackview {

struct TrackViewProxy {
    // Null once the lender took the view back.
    kirn::trackview::TrackView* view;
};

// Pushes a new proxy of the view, handing its block back through place when given; returns 1.
int PushTrackViewProxy(lua_State* L, kirn::trackview::TrackView* view, TrackViewProxy** place = nullptr);
// The proxy at index; the standard argument error for any other value.
TrackViewProxy* CheckTrackViewProxy(lua_State* L, int index);
void EnsureTrackViewMetatable(lua_State* L);

// The script type of track views: its metatable and the global table "qelTrackView".
struct TrackView {
    static void InitLua(lua_State* L);
};

}
