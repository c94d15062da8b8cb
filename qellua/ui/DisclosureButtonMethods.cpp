// The methods of disclosure triangles: the duration of the turn.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/ValueMethods.h"

#include "toolkit/qelui/controls/UI_Checkbox.h"

namespace qellua::ui {

using qelui::controls::UI_DisclosureTriangleButton;

const luaL_Reg disclosureButtonMethods[] = {
    {"SetTwirlDuration", SetValueMethod<UI_DisclosureTriangleButton, &UI_DisclosureTriangleButton::SetTwirlDuration>},
    {nullptr, nullptr},
};

}
