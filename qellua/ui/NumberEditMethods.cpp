// The methods of number edit fields: the value, its bounds, the input rules and the format.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/ValueMethods.h"

#include "toolkit/qelui/controls/UI_TextEdit.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_NumberEdit;

// The bound as a whole number: 2.7 sets 2, -2.7 sets -2.
template <void (UI_NumberEdit::*Set)(double)>
int SetWholeBound(lua_State* L)
{
    // The fraction is lost in the integer check. The way back to double is exact, as a double
    // holds every 32-bit integer.
    return ControlMethod<UI_NumberEdit>(L, [L](UI_NumberEdit& edit) {
        (edit.*Set)(static_cast<double>(CheckInteger32(L, 2)));
        return 0;
    });
}

// An absent flag is false.
template <void (UI_NumberEdit::*Set)(bool)>
int SetFlag(lua_State* L)
{
    // Lua's truth applies, so SetNumericInput(0) passes true; only false, nil and a missing
    // argument pass false.
    return ControlMethod<UI_NumberEdit>(L, [L](UI_NumberEdit& edit) {
        (edit.*Set)(lua_toboolean(L, 2) != 0);
        return 0;
    });
}

// The integer's low 16 bits.
int SetFormatFlags(lua_State* L)
{
    return ControlMethod<UI_NumberEdit>(L, [L](UI_NumberEdit& edit) {
        // Read at 64 bits and then cut: 0x12345 becomes 0x2345, and -1 becomes 0xFFFF with all
        // flags set.
        edit.SetFormatFlags(static_cast<uint16_t>(CheckInteger<int64_t>(L, 2)));
        return 0;
    });
}

}

// SetValue is cast to its form taking a double, which settles the function the template argument
// names. The two bounds go through SetWholeBound instead of SetValueMethod and so lose any
// fraction. The null pair ends the table.
const luaL_Reg numberEditMethods[] = {
    {"GetValue", GetValueMethod<UI_NumberEdit, &UI_NumberEdit::GetValue>},
    {"SetValue", SetValueMethod<UI_NumberEdit, static_cast<void (UI_NumberEdit::*)(double)>(&UI_NumberEdit::SetValue)>},
    {"GetIntValue", GetValueMethod<UI_NumberEdit, &UI_NumberEdit::GetIntValue>},
    {"SetIntValue", SetValueMethod<UI_NumberEdit, &UI_NumberEdit::SetIntValue>},
    {"SetMinValue", SetWholeBound<&UI_NumberEdit::SetMinValue>},
    {"SetMaxValue", SetWholeBound<&UI_NumberEdit::SetMaxValue>},
    {"SetNumericInput", SetFlag<&UI_NumberEdit::SetNumericInput>},
    {"SetUseErrorState", SetFlag<&UI_NumberEdit::SetUseErrorState>},
    {"SetDecimalPlaces", SetValueMethod<UI_NumberEdit, &UI_NumberEdit::SetDecimalPlaces>},
    {"SetFormatFlags", SetFormatFlags},
    {nullptr, nullptr},
};

}
