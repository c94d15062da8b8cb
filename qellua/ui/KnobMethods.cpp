// The methods of knobs: the value and its bounds.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/ValueMethods.h"

#include "toolkit/qelui/controls/UI_Knob.h"

namespace qellua::ui {

using qelui::controls::UI_AnglePicker;
using qelui::controls::UI_Knob;

// Binds four script method names to knob members through the value templates. The reader is
// instantiated with a member of UI_AnglePicker but UI_Knob as the control type, and the null pair
// ends the list.
const luaL_Reg knobMethods[] = {
    {"GetNumericValue", GetValueMethod<UI_Knob, &UI_AnglePicker::GetValue>},
    {"SetNumericValue", SetValueMethod<UI_Knob, &UI_Knob::SetValue>},
    {"SetMinValue", SetValueMethod<UI_Knob, &UI_Knob::SetMinValue>},
    {"SetMaxValue", SetValueMethod<UI_Knob, &UI_Knob::SetMaxValue>},
    {nullptr, nullptr},
};

}
