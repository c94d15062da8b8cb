// The methods of text buttons: the indent of the label.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/ValueMethods.h"

#include "toolkit/qelui/controls/UI_Button.h"

namespace qellua::ui {

using qelui::controls::UI_TextButton;

const luaL_Reg textButtonMethods[] = {
    {"SetTextIndent", SetValueMethod<UI_TextButton, &UI_TextButton::SetTextIndent>},
    {nullptr, nullptr},
};

}
