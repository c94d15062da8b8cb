// The typed cast of a wrapper's node to a control class; a node of another class raises the framework's error.
#pragma once

#include "toolkit/qelcore/config/Error.h"
#include "toolkit/qelui/ui/UI_Node.h"

namespace qellua::ui {

inline const char* const kInvalidTypeConversion =
    "$$$/qelcore/utility/Error/InvalidTypeConversion=Invalid type conversion.";

// Null for a null node.
template <typename Control>
Control* CheckedNodeCast(qelui::ui::UI_Node* node)
{
    if (!node)
        return nullptr;
    Control* control = dynamic_cast<Control*>(node);
    if (!control)
        qelcore::config::ThrowError(1, kInvalidTypeConversion, 105, 21, true);
    return control;
}

}
