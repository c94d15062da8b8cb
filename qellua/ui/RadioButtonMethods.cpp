// The methods of radio buttons: on (1) or off (0).
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"

#include "toolkit/qelui/controls/UI_Checkbox.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_RadioButton;

// Lets scripts read and switch a radio button as a boolean, while the control itself works with an
// integer, 1 for on.
int SetValue(lua_State* L)
{
    return ControlMethod<UI_RadioButton>(L, [L](UI_RadioButton& radio) {
        // Without an argument the button is turned on.
        radio.SetValue(OptBoolean(L, 2, true) ? 1 : 0);
        return 0;
    });
}

int GetValue(lua_State* L)
{
    return ControlMethod<UI_RadioButton>(L, [L](UI_RadioButton& radio) {
        // A value other than 1 reads as false.
        lua_pushboolean(L, radio.GetValue() == 1);
        return 1;
    });
}

}

const luaL_Reg radioButtonMethods[] = {
    {"SetValue", SetValue},
    {"GetValue", GetValue},
    {nullptr, nullptr},
};

}
