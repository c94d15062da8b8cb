// The methods of radio groups: the radio button that is on.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/ControlUserData.h"
#include "qellua/ui/MethodFrame.h"

#include "toolkit/qelui/controls/UI_Checkbox.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_RadioGroup;

// Nothing when none is on; otherwise a new userdata on the button.
int GetSelectedRadioButton(lua_State* L)
{
    return ControlMethod<UI_RadioGroup>(L, [L](UI_RadioGroup& group) {
        qelui::controls::UI_RadioButton* radio = group.GetSelectedRadioButton();
        if (!radio)
            return 0;
        PushWrapper<LuaRadioButtonWrapper>(L, qelui::ui::UI_NodeP(radio));
        return 1;
    });
}

}

const luaL_Reg radioGroupMethods[] = {
    {"GetSelectedRadioButton", GetSelectedRadioButton},
    {nullptr, nullptr},
};

}
