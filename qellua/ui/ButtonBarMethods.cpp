// The methods of button bars: their buttons, the chosen value and the room they need.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/TextArguments.h"
#include "qellua/ui/ValueMethods.h"

#include "toolkit/qelui/controls/UI_ButtonBar.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_ButtonBar;

// The new button stays with the bar alone.
int AddTextButton(lua_State* L)
{
    return ControlMethod<UI_ButtonBar>(L, [L](UI_ButtonBar& bar) {
        const std::u16string label = CheckText(L, 2);
        bar.AddTextButton(label, CheckInteger32(L, 3));
        return 0;
    });
}

}

const luaL_Reg buttonBarMethods[] = {
    {"AddTextButton", AddTextButton},
    {"GetValue", GetValueMethod<UI_ButtonBar, &UI_ButtonBar::GetValue>},
    {"SetValue", SetValueMethod<UI_ButtonBar, &UI_ButtonBar::SetValue>},
    {"GetButtonbarWidth", GetValueMethod<UI_ButtonBar, &UI_ButtonBar::GetButtonbarWidth>},
    {"GetButtonbarHeight", GetValueMethod<UI_ButtonBar, &UI_ButtonBar::GetButtonbarHeight>},
    {nullptr, nullptr},
};

}
