// The test input functions of a script driver table: windows, mouse, wheel and keys as a user gives them, and
// pictures of windows.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::testing {

class TestWindows;

// Adds to the table at index:
//   newWindow(W, H) -> the root of a new shown top-level window, as a control;
//   press|release|move|click|dclick(control, X, Y [, MODS [, BUTTON]]), wheel(control, X, Y, DELTA): at the
//     control's local point, through its window; MODS the toolkit's modifier byte (1 Shift, 2 Alt, 4 Ctrl), BUTTON
//     "left" (default), "right" or "middle"; false when the control is in no window;
//   key(NAME [, MODS]), type(TEXT): where a user's keys go, to the focused widget of the open popup menu, the running
//     modal dialog, else the active window (see TestWindows::KeyWindow); false when there is none;
//   grab(FILE [, window]): a PNG of the window (the front one by default); true when written.
// The windows must outlive the state.
void AddTestInput(lua_State* L, int index, TestWindows& windows);

}
