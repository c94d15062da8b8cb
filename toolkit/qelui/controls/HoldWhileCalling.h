// Keeping a node alive while it calls out to code that may drop it.
#pragma once

#include "toolkit/qelui/ui/UI_Node.h"

namespace qelui::controls {

// A node that no one holds yet is still being made and is left alone: the hold's end would free it.
class HoldWhileCalling {
public:
    explicit HoldWhileCalling(ui::UI_Node* node) : node_(node && node->GetRefCount() > 0 ? node : nullptr) {}

private:
    ui::UI_NodeP node_;
};

}
