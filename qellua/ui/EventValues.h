// Mouse and keyboard events between the toolkit and scripts: pushed through the script constructors of the event
// modules, and mouse events read back from script objects.
#pragma once

#include "toolkit/qelui/ui/Events.h"

#include "kernel/Tessivar.h"

#include <memory>

namespace qellua::ui {

// Each pushes one value: the constructor global's result, or the error message when the call failed (as when the
// event module was never required); returns 1.
int PushMouseEventToLua(lua_State* L, const qelui::ui::MouseEvent& event);
int PushKeyboardEventToLua(lua_State* L, const qelui::ui::KeyboardEvent& event);

// Reads the event object at index into a new event held by out (replacing what it held): false, and out left as it
// was, for nil or nothing there. Any other value must be a table whose fields but the position are numbers
// (standard argument errors); the position must be a table, its missing or non-number x and y count as 0.
bool GetMouseEventFromLua(lua_State* L, int index, std::unique_ptr<qelui::ui::MouseEvent>& out);

}
