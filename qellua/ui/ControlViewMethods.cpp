// The methods of every control view: enabling, the unknown value and focus drawing.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"

#include "toolkit/qelui/controls/UI_ControlView.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_ControlView;

// Each function passes its work as a lambda to ControlMethod and returns what that call gives
// back. The lambda's number is the count of Lua results: the setters push nothing and return 0,
// the getters push one boolean and return 1. The table at the end binds the functions to their
// script names.
int SetEnabled(lua_State* L)
{
    return ControlMethod<UI_ControlView>(L, [L](UI_ControlView& control) {
        // The script states enabled while the control takes disabled, so the flag is negated: true
        // at index 2 becomes SetDisabled(false).
        control.SetDisabled(!OptBoolean(L, 2, true));
        return 0;
    });
}

int GetEnabled(lua_State* L)
{
    return ControlMethod<UI_ControlView>(L, [L](UI_ControlView& control) {
        lua_pushboolean(L, !control.IsDisabled());
        return 1;
    });
}

int SetValueUnknown(lua_State* L)
{
    return ControlMethod<UI_ControlView>(L, [](UI_ControlView& control) {
        control.SetValueUnknown();
        return 0;
    });
}

int IsValueUnknown(lua_State* L)
{
    return ControlMethod<UI_ControlView>(L, [L](UI_ControlView& control) {
        lua_pushboolean(L, control.IsValueUnknown());
        return 1;
    });
}

int GetSuppressFocusDrawing(lua_State* L)
{
    return ControlMethod<UI_ControlView>(L, [L](UI_ControlView& control) {
        lua_pushboolean(L, control.GetSuppressFocusDrawing());
        return 1;
    });
}

int SetSuppressFocusDrawing(lua_State* L)
{
    return ControlMethod<UI_ControlView>(L, [L](UI_ControlView& control) {
        control.SetSuppressFocusDrawing(OptBoolean(L, 2, true));
        return 0;
    });
}

}

// The null pair ends the list for Lua's registration, so new methods go above it.
const luaL_Reg controlViewMethods[] = {
    {"SetEnabled", SetEnabled},
    {"GetEnabled", GetEnabled},
    {"SetValueUnknown", SetValueUnknown},
    {"IsValueUnknown", IsValueUnknown},
    {"GetSuppressFocusDrawing", GetSuppressFocusDrawing},
    {"SetSuppressFocusDrawing", SetSuppressFocusDrawing},
    {nullptr, nullptr},
};

}
