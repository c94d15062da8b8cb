// The overlay sub view.
#include "qellua/ui/LuaOverlaySubView.h"

#include "toolkit/qelui/ui/Enumerations.h"

namespace qellua::ui {

LuaOverlaySubView::LuaOverlaySubView() { UI_SetStateFlags(qelui::ui::kNodeState_MouseTransparent); }

LuaOverlaySubView::~LuaOverlaySubView() = default;

bool LuaOverlaySubView::UI_DoMouseEvent(qelui::ui::UI_Node*, qelui::ui::MouseEvent&) { return false; }

void LuaOverlaySubView::DispatchDrawToChildren(qelui::vellam::Vellam& context)
{
    // A copy: a child's draw function may change the children.
    const ChildList children(ChildBegin(), ChildEnd());
    for (const qelui::ui::UI_NodeP& child : children)
        UI_DispatchDrawToChild(child.get(), context);
}

}
