// Input as a user gives it: Qt events sent to a window's widget at a node's point, so that the toolkit's routing
// and hit testing run as for real input.
#pragma once

#include "toolkit/qelui/ui/UI_Node.h"

#include <cstdint>
#include <string>

class QWidget;

namespace qellua::testing {

enum class MouseGesture { Press, Release, Move, Click, DoubleClick };

// At the point in the node's own coordinates, to the widget a user's pointer there reaches (the deepest shown child
// widget of the node's window at the point, a native field or the editing component, else the window's own; while
// a button is held, the one that took the press); modifiers are the toolkit's flags, the button its button number.
// False when the node is in no window.
bool SendMouse(qelui::ui::UI_Node& node, const qelui::ui::PointF& local, MouseGesture gesture, uint8_t modifiers,
               int32_t button);
// Delta in notches of the wheel, positive away from the user.
bool SendWheel(qelui::ui::UI_Node& node, const qelui::ui::PointF& local, int32_t delta, uint8_t modifiers);
// Press and release of the key to the widget: NAME a single character or a key name of the script module
// "qelui.Keyboard" without its "kKey_" (Return, Escape, F5...). False for an unknown name.
bool SendKey(QWidget& widget, const std::string& name, uint8_t modifiers);
// A press and release per character of the UTF-8 text.
void SendText(QWidget& widget, const std::string& text);

}
