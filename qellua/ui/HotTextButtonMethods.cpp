// The methods of hot-text buttons: the text and its font size.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/TextArguments.h"
#include "qellua/ui/ValueMethods.h"

#include "toolkit/qelui/controls/UI_HotText.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_HotTextButton;
using qelui::controls::UI_TextControlBase;

// Gives scripts the text and font size of a hot-text button. SetText keeps the converted argument
// in a local string so that the pointer stays valid during the call, while SetCustomFontSize needs
// only the shared setter template.
int SetText(lua_State* L)
{
    return ControlMethod<UI_HotTextButton>(L, [L](UI_HotTextButton& button) {
        const std::u16string text = CheckText(L, 2);
        button.SetText(text.c_str());
        return 0;
    });
}

}

const luaL_Reg hotTextButtonMethods[] = {
    {"SetText", SetText},
    {"SetCustomFontSize", SetValueMethod<UI_HotTextButton, &UI_TextControlBase::SetCustomFontSize>},
    {nullptr, nullptr},
};

}
