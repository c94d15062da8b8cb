// The track view functions of a script driver table: a host's track views and script-backed overlays.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::testing {

// Adds to the table at index (opening the track view, tracker and overlay script types when first called):
//   trackView(CONTROL, L, T, W, H): a track view filling the control, its data area (L, T, W, H) mapped onto it;
//   overlay(OBJECT [, LAYER, STATE]): a script-backed overlay of the table OBJECT on the last track view made, told
//     of the view through OBJECT:setTrackView(view), as a "qellua.Overlay" proxy; LAYER and STATE default to 0.
void AddTrackViewDriver(lua_State* L, int index);

}
