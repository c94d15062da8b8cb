// The side table of what few tree rows need: a background colour, a custom child view, a drag serial.
#pragma once

#include "toolkit/qelui/tree/UI_MultiColumnTreeRow.h"
#include "toolkit/qelui/ui/UI_Node.h"

#include <optional>

namespace qelui::controls {

// Entries live until their row goes; rows are used on the main thread only.
class RowExtras {
public:
    std::optional<vellam::ColorRGBA> background;
    bool hasCustomChild = false;
    float customChildHeight = 0;
    ui::UI_NodeP customChild;
    uint64_t serial = 0;

    // Null when the row has no entry.
    static RowExtras* Find(const UI_MultiColumnTreeRow* row);
    static RowExtras& Make(UI_MultiColumnTreeRow* row);
    static void Drop(UI_MultiColumnTreeRow* row);
    // The row's serial, given on first use; serials are never reused within the process.
    static uint64_t SerialOf(UI_MultiColumnTreeRow* row);
    // The live row with the serial, or null.
    static UI_MultiColumnTreeRow* FindBySerial(uint64_t serial);
};

}
