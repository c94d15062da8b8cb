// The methods of scroll bars: the pair in view, its range and extent, the size of bars and scrolling.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/ValueMethods.h"

#include "toolkit/qelui/controls/UI_ScrollBar.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_ScrollBar;
using Slider = qelui::controls::UI_SliderT<float>;

// The same for every scroll bar; the cast still refuses other controls.
int GetDefaultSize(lua_State* L)
{
    return ControlMethod<UI_ScrollBar>(L, [L](UI_ScrollBar&) {
        lua_pushnumber(L, UI_ScrollBar::GetDefaultSize());
        return 1;
    });
}

// DoScroll(by page, as the user, amount): the whole amount, as a float.
int DoScroll(lua_State* L)
{
    return ControlMethod<UI_ScrollBar>(L, [L](UI_ScrollBar& bar) {
        const bool byPage = lua_toboolean(L, 2) != 0;
        const bool asUser = lua_toboolean(L, 3) != 0;
        const auto amount = static_cast<float>(CheckInteger32(L, 4));
        bar.DoScroll(byPage, asUser, amount);
        return 0;
    });
}

}

const luaL_Reg scrollBarMethods[] = {
    {"GetValueRange", GetPairMethod<UI_ScrollBar, &Slider::GetValueRange>},
    {"GetNumericValuePair", GetPairMethod<UI_ScrollBar, &UI_ScrollBar::GetValue>},
    {"SetNumericValuePair", SetPairMethod<UI_ScrollBar, &UI_ScrollBar::SetValue>},
    {"GetExtent", GetPairMethod<UI_ScrollBar, &Slider::GetExtent>},
    {"SetExtent", SetPairMethod<UI_ScrollBar, &Slider::SetExtent>},
    {"GetDefaultSize", GetDefaultSize},
    {"DoScroll", DoScroll},
    {nullptr, nullptr},
};

}
