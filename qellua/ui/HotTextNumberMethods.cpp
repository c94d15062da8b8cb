// The methods of hot-text numbers: the value, its bounds and steps, the input rule, the alignment and the font.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/FlagMethods.h"
#include "qellua/ui/TextArguments.h"
#include "qellua/ui/ValueMethods.h"

#include "toolkit/qelui/controls/UI_HotTextNumber.h"
#include "toolkit/qelui/controls/UI_StaticText.h"

namespace qellua::ui {

namespace {

namespace controls = qelui::controls;
// The hot-text numbers of every editor class answer these methods.
using HotTextNumber = controls::UI_HotTextNumberT<controls::UI_NumberEdit>;

// "right" and "center" as written; any other text is top left.
int32_t AlignmentNamed(const std::u16string& name)
{
    // The comparison is exact and case-sensitive: "Right" matches neither name and ends as top
    // left, without an error.
    if (name == u"right")
        return controls::kControlAlignment_BottomRight;
    if (name == u"center")
        return controls::kControlAlignment_Center;
    return controls::kControlAlignment_TopLeft;
}

// Scripts pass a name, not the toolkit's number, so the text goes through AlignmentNamed first;
// that is why the plain setter template does not fit here.
int SetAlignment(lua_State* L)
{
    return ControlMethod<HotTextNumber>(L, [L](HotTextNumber& number) {
        number.SetAlignment(AlignmentNamed(CheckText(L, 2)));
        return 0;
    });
}

// Reads the state at the moment of the call and returns it as one boolean.
int IsEditingInPlace(lua_State* L)
{
    return ControlMethod<HotTextNumber>(L, [L](HotTextNumber& number) {
        lua_pushboolean(L, number.IsEditingInPlace());
        return 1;
    });
}

}

// Numbers go through the value templates and the input rule through the flag templates, so
// SetNumericInput without an argument switches it on. SetAlignment has its own function to
// translate names. SetCustomFontSize is named through UI_TextControlBase but still applied to a
// HotTextNumber. The null pair must stay last, as it ends the list.
const luaL_Reg hotTextNumberMethods[] = {
    {"GetNumericValue", GetValueMethod<HotTextNumber, &HotTextNumber::GetValue>},
    {"SetNumericValue", SetValueMethod<HotTextNumber, &HotTextNumber::SetValue>},
    {"SetMinValue", SetValueMethod<HotTextNumber, &HotTextNumber::SetMinValue>},
    {"SetMaxValue", SetValueMethod<HotTextNumber, &HotTextNumber::SetMaxValue>},
    {"SetNumericInput", SetFlagMethod<HotTextNumber, &HotTextNumber::SetNumericInput>},
    {"GetNumericInput", GetFlagMethod<HotTextNumber, &HotTextNumber::GetNumericInput>},
    {"SetDecimalPlaces", SetValueMethod<HotTextNumber, &HotTextNumber::SetDecimalPlaces>},
    {"GetIncrement", GetValueMethod<HotTextNumber, &HotTextNumber::GetIncrement>},
    {"SetIncrement", SetValueMethod<HotTextNumber, &HotTextNumber::SetIncrement>},
    {"SetAlignment", SetAlignment},
    {"SetCustomFontSize", SetValueMethod<HotTextNumber, &controls::UI_TextControlBase::SetCustomFontSize>},
    {"IsEditingInPlace", IsEditingInPlace},
    {nullptr, nullptr},
};

}
