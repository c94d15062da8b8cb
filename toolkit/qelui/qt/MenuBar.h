// A menu model shown as a window's menu bar: each menu is filled from the model when it opens, with the states
// its owner gives, and a chosen item is handed back by command id.
#pragma once

#include "toolkit/qelui/utility/OSMenu.h"

#include <functional>

class QMainWindow;

namespace qelui::qt {

struct MenuBarCommands {
    // The item's state as the menu opens; unset leaves the model's.
    std::function<void(int32_t commandId, bool& enabled, bool& checked)> state;
    std::function<void(int32_t commandId)> perform;
};

// Replaces the window's menu bar by the model's top-level menus (items without a submenu are left out).
void ShowMenuBar(QMainWindow& window, const utility::OSMenuP& menu, MenuBarCommands commands);

}
