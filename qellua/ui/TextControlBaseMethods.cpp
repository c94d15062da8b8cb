// The methods of the text part of controls: label text, font size and alignment.
#include "qellua/ui/MethodTables.h"
#include "qellua/ui/TextArguments.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/MethodFrame.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/controls/UI_TextControlBase.h"

#include <string>

namespace qellua::ui {

namespace {

using qelui::controls::UI_TextControlBase;

// Gives scripts the label text, font size and alignment of any control with a text part.
// ControlMethod supplies the control, arguments start at index 2, and text is converted between
// the scripts' UTF-8 and the control's UTF-16 on the way in and out. Setters return no results.
int SetLabelText(lua_State* L)
{
    return ControlMethod<UI_TextControlBase>(L, [L](UI_TextControlBase& control) {
        control.SetLabelText(CheckText(L, 2));
        return 0;
    });
}

int GetLabelText(lua_State* L)
{
    return ControlMethod<UI_TextControlBase>(L, [L](UI_TextControlBase& control) {
        PushText(L, control.GetLabelText());
        return 1;
    });
}

int SetFontSizeId(lua_State* L)
{
    return ControlMethod<UI_TextControlBase>(L, [L](UI_TextControlBase& control) {
        control.SetFontSizeId(CheckInteger32(L, 2));
        return 0;
    });
}

int GetLabelTextRect(lua_State* L)
{
    // The count of results is whatever PushRectF32ToLua reports, passed straight on to Lua.
    return ControlMethod<UI_TextControlBase>(
        L, [L](UI_TextControlBase& control) { return vellam::PushRectF32ToLua(L, control.GetLabelTextRect()); });
}

int SetTextAlignment(lua_State* L)
{
    return ControlMethod<UI_TextControlBase>(L, [L](UI_TextControlBase& control) {
        // The integer is cast as it comes, without a range check, so scripts must pass a number
        // that TextAlignment defines.
        control.SetTextAlignment(static_cast<qelui::vellam::TextAlignment>(CheckInteger32(L, 2)));
        return 0;
    });
}

}

// The null pair marks the end, so additions belong above it.
const luaL_Reg textControlBaseMethods[] = {
    {"SetLabelText", SetLabelText},
    {"GetLabelText", GetLabelText},
    {"SetFontSizeId", SetFontSizeId},
    {"GetLabelTextRect", GetLabelTextRect},
    {"SetTextAlignment", SetTextAlignment},
    {nullptr, nullptr},
};

}
