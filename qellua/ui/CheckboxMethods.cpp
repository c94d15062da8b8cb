// The methods of checkboxes: the check, the size of the mark and the font size.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/ValueMethods.h"

#include "toolkit/qelui/controls/UI_Checkbox.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_Checkbox;
using qelui::controls::UI_TextControlBase;

int IsChecked(lua_State* L)
{
    return ControlMethod<UI_Checkbox>(L, [L](UI_Checkbox& box) {
        lua_pushboolean(L, box.IsChecked());
        return 1;
    });
}

int SetChecked(lua_State* L)
{
    return ControlMethod<UI_Checkbox>(L, [L](UI_Checkbox& box) {
        box.SetChecked(OptBoolean(L, 2, true));
        return 0;
    });
}

// The same for every checkbox; the cast still refuses other controls.
int GetDefaultCheckSize(lua_State* L)
{
    return ControlMethod<UI_Checkbox>(L, [L](UI_Checkbox&) {
        lua_pushnumber(L, UI_Checkbox::kCheckSize);
        return 1;
    });
}

}

const luaL_Reg checkboxMethods[] = {
    {"IsChecked", IsChecked},
    {"SetChecked", SetChecked},
    {"GetDefaultCheckSize", GetDefaultCheckSize},
    {"SetCustomFontSize", SetValueMethod<UI_Checkbox, &UI_TextControlBase::SetCustomFontSize>},
    {nullptr, nullptr},
};

}
