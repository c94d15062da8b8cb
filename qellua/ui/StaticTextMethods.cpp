// The methods of static text: its value, font, colour, alignment, lines and truncation.
#include "qellua/ui/MethodTables.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/TextArguments.h"
#include "qellua/ui/ValueMethods.h"

#include "toolkit/qelui/controls/UI_StaticText.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_StaticText;
using qelui::controls::UI_TextControlBase;

// Gives scripts the content and look of a static text control. Each function has ControlMethod
// supply the control and reads its argument from stack index 2. Strings come in through CheckText
// and go out through PushText, so the value and the font style name are converted in the same way.
// Plain setters come from the shared SetValueMethod template instead of a function here.
int SetStringValue(lua_State* L)
{
    return ControlMethod<UI_StaticText>(L, [L](UI_StaticText& text) {
        text.SetValue(CheckText(L, 2));
        return 0;
    });
}

int GetStringValue(lua_State* L)
{
    return ControlMethod<UI_StaticText>(L, [L](UI_StaticText& text) {
        PushText(L, text.GetValue());
        return 1;
    });
}

int SetFontStyleName(lua_State* L)
{
    return ControlMethod<UI_StaticText>(L, [L](UI_StaticText& text) {
        text.SetFontStyleName(CheckText(L, 2));
        return 0;
    });
}

int GetFontStyleName(lua_State* L)
{
    return ControlMethod<UI_StaticText>(L, [L](UI_StaticText& text) {
        PushText(L, text.GetFontStyleName());
        return 1;
    });
}

// Every field is read before the colour changes, so a table without one leaves the colour as it was.
int SetCustomTextColor(lua_State* L)
{
    return ControlMethod<UI_StaticText>(L, [L](UI_StaticText& text) {
        // A local copy takes the converted fields, so the control is not touched until the whole
        // colour is known.
        qelui::vellam::ColorRGBA colour{0, 0, 0, 0};
        vellam::GetColorRGBAFromLua(L, 2, colour);
        text.SetCustomTextColor(colour, false);
        return 0;
    });
}

int SetIsMultiline(lua_State* L)
{
    return ControlMethod<UI_StaticText>(L, [L](UI_StaticText& text) {
        // Follows Lua's own truth rule: a missing argument, nil or false turns multiline off,
        // while any other value, even the number 0, turns it on.
        text.SetIsMultiline(lua_toboolean(L, 2) != 0);
        return 0;
    });
}

int SetTextTruncation(lua_State* L)
{
    return ControlMethod<UI_StaticText>(L, [L](UI_StaticText& text) {
        // Scripts pass the truncation mode as the enum's integer value, so renumbering the enum
        // would change what existing scripts ask for.
        text.SetTextTruncation(static_cast<qelui::vellam::TextTruncation>(CheckInteger32(L, 2)));
        return 0;
    });
}

}

// SetCustomFontSize names a member of the base class while the control type stays UI_StaticText,
// so the lookup is still for static text.
const luaL_Reg staticTextMethods[] = {
    {"SetStringValue", SetStringValue},
    {"GetStringValue", GetStringValue},
    {"SetFontStyleName", SetFontStyleName},
    {"GetFontStyleName", GetFontStyleName},
    {"SetCustomTextColor", SetCustomTextColor},
    {"SetCustomFontSize", SetValueMethod<UI_StaticText, &UI_TextControlBase::SetCustomFontSize>},
    {"SetAlignment", SetValueMethod<UI_StaticText, &UI_StaticText::SetAlignment>},
    {"SetIsMultiline", SetIsMultiline},
    {"SetTextTruncation", SetTextTruncation},
    {nullptr, nullptr},
};

}
