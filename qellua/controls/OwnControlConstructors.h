// The constructors of the bindings' own windows and controls in the table "qelcontrols".
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::ui {

// (supplier, title, position, size, parent control or nil for the workspace's main window) -> dialog.
int NewDialog(lua_State* L);
// (supplier [, flag]) -> popup window.
int NewPopupWindow(lua_State* L);
// () -> timecode hot text without conversion functions.
int NewHotTextTimecode(lua_State* L);

}
