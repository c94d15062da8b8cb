// The Harness functions of probe runs that read what the program shows: strings views drew, code editors' lines,
// tooltips under a point and shown, places in the main window's client area, which they also resize, and the menu
// shown.
#pragma once

#include "kernel/Tessivar.h"

namespace pelisca::testing {

// Adds to the table at index:
//   recordDrawing(flag): the drawn-string record on or off (either way it starts empty);
//   drawnStrings(CONTROL): {{id, text}...}, the strings the shown nodes under CONTROL drew through DrawString (and
//     trees' cells through DrawCellString, each part apart) in their last paints, in drawing order; id is the drawing node's or its nearest ancestor's ("-" when none);
//   editorLines(CONTROL): {{id, lines = {TEXT...}}...} per shown code editor under CONTROL, in tree order;
//   toolTipAt(CONTROL, X, Y): the tooltip a pointer at the local point shows (UI_FindToolTipOwnerAt: the deepest
//     shown node there or its nearest ancestor up to CONTROL that has one; "" when none);
//   findNode(ID): the first node with the id in the main window's tree, else in a panel's (panels shown first), in
//     tree order, as a control; nothing when none has it;
//   clientRect(CONTROL): L, T, W, H in the main window's client area, nothing when it shows elsewhere or not at all;
//   resizeClient(W, H): the main window resized to that client size; false without a main window;
//   shownToolTip(CONTROL [, PNG]): the shown tool-tip window, nothing when none shows (or CONTROL is in no window):
//     {text, left, top, width, height (its frame, left and top in CONTROL's coordinates), onScreen (inside its
//     screen), wholeText (as large as its text needs), grabbed (its picture written to PNG, when given)}.
//   shownMenu(): {{text, enabled, active, submenu}...}, the items of the popup menu in front (an open submenu rather
//     than the menu it came from), active the one the keys are on; nothing when no popup menu is shown.
void AddProbeFunctions(lua_State* L, int index);

}
