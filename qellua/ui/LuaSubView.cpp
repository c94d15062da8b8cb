// The host code's sub view.
#include "qellua/ui/LuaSubView.h"

namespace qellua::ui {

LuaSubView::~LuaSubView() = default;

void LuaSubView::MyDispatchDrawToChild(qelui::ui::UI_Node* child, qelui::vellam::Vellam& context)
{
    UI_DispatchDrawToChild(child, context);
}

}
