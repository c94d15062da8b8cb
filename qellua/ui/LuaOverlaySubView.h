// The overlay sub view: a view over others that the mouse passes through and that can draw its children on demand.
#pragma once

#include "toolkit/qelui/ui/UI_SubView.h"

namespace qellua::ui {

// Never hit and never handling a mouse event itself, so clicks reach the views below it; its children are hit as
// usual.
class LuaOverlaySubView : public qelui::ui::UI_SubView {
public:
    LuaOverlaySubView();
    ~LuaOverlaySubView() override;

    bool UI_DoMouseEvent(qelui::ui::UI_Node* target, qelui::ui::MouseEvent& event) override;
    // Draws each child, in child order, in its own coordinates and clip.
    virtual void DispatchDrawToChildren(qelui::vellam::Vellam& context);
};

}
