// The method of arrangement views: laying the children out again.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"

#include "toolkit/qelui/ui/UI_SubView.h"

namespace qellua::ui {

namespace {

using qelui::ui::UI_ArrangementView;

// Zero sizes: the arrangement stacks its children again from its current state.
int LayoutChildren(lua_State* L)
{
    return ControlMethod<UI_ArrangementView>(L, [](UI_ArrangementView& arrangement) {
        arrangement.UI_LayoutChildren(qelui::ui::PointF(0, 0), qelui::ui::PointF(0, 0));
        return 0;
    });
}

}

const luaL_Reg arrangementViewMethods[] = {
    {"UI_LayoutChildren", LayoutChildren},
    {nullptr, nullptr},
};

}
