// Qt's input in the toolkit's terms: modifier flags, control keys and key events.
#pragma once

#include "toolkit/qelui/ui/Events.h"

#include <QKeyEvent>

namespace qelui::qt {

uint8_t ToModifierFlags(Qt::KeyboardModifiers modifiers);
// The control-key number of a Qt key, or 0 for a character key.
int32_t ToKeyCode(int qtKey);
ui::KeyboardEvent ToKeyboardEvent(const QKeyEvent& event, bool down);

}
