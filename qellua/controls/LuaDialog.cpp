// The script dialog's OK switch.
#include "qellua/controls/LuaDialog.h"

namespace qellua::ui {

// Passes the script's choices on to the toolkit dialog with a default container factory, and lets
// closing with OK through only while canCloseWithOk_ is set.
LuaDialog::LuaDialog(qelui::vellam::SupplierInterface* supplier, const std::u16string& title,
                     qelui::ui::PointF position, const qelui::ui::PointF& size, bool centred,
                     qelui::ui::UI_Node* parent, bool closeBox, bool resizable, bool modal, bool escapeCancels,
                     uint32_t style, uint32_t flags)
    : UI_Dialog(supplier, title, position, size, centred, parent, closeBox, resizable, modal, escapeCancels, style,
                flags, ContainerFactory())
{
}

// Differs from the other constructor in the parent alone: a platform window instead of a node, as
// NewDialog needs when the script gives nil.
LuaDialog::LuaDialog(qelui::vellam::SupplierInterface* supplier, const std::u16string& title,
                     qelui::ui::PointF position, const qelui::ui::PointF& size, bool centred,
                     qelui::ui::PlatformWindow parent, bool closeBox, bool resizable, bool modal, bool escapeCancels,
                     uint32_t style, uint32_t flags)
    : UI_Dialog(supplier, title, position, size, centred, parent, closeBox, resizable, modal, escapeCancels, style,
                flags, ContainerFactory())
{
}

LuaDialog::~LuaDialog() = default;

void LuaDialog::DefaultCloseOk()
{
    // The qualified call reaches the toolkit's closing; an unqualified one would call this
    // override again without end.
    if (canCloseWithOk_)
        UI_Dialog::DefaultCloseOk();
}

}
