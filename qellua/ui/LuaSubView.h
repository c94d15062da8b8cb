// A plain sub view for host code, with a way to draw one child through the toolkit's dispatch.
#pragma once

#include "toolkit/qelui/ui/UI_SubView.h"

namespace qellua::ui {

class LuaSubView : public qelui::ui::UI_SubView {
public:
    LuaSubView() = default;
    ~LuaSubView() override;

    static void MyDispatchDrawToChild(qelui::ui::UI_Node* child, qelui::vellam::Vellam& context);
};

}
