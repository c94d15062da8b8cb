// What few nodes need, kept apart so that a plain node stays small.
#pragma once

#include "toolkit/qelui/ui/UI_Node.h"

#include <string>
#include <vector>

namespace qelui::ui {

struct NodeExtras {
    std::u16string toolTip;
    int32_t toolTipWidth = 400;
    bool toolTipAvoidsBounds = true;
    CustomMouseEventFunction preMouse;
    CustomMouseEventFunction mouse;
    CustomKeyboardEventFunction keyboard;
    CustomDrawFunction draw;
    CustomCursorFunction cursor;
    SizeChangedFunction sizeChanged;
    FocusChangedFunction focusChanged;
    std::vector<int32_t> timers;
    boost::intrusive_ptr<qelcore::utility::RefCountedObject> userData;
    std::string themeName;
};

}
