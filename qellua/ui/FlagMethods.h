// Methods that set or read one boolean of a control through a pair of its member functions.
#pragma once

#include "qellua/ui/MethodFrame.h"

namespace qellua::ui {

// Sets the flag from the optional argument 2, true when absent.
template <typename Control, void (Control::*Set)(bool)>
int SetFlagMethod(lua_State* L)
{
    return ControlMethod<Control>(L, [L](Control& control) {
        (control.*Set)(OptBoolean(L, 2, true));
        return 0;
    });
}

template <typename Control, bool (Control::*Get)() const>
int GetFlagMethod(lua_State* L)
{
    return ControlMethod<Control>(L, [L](Control& control) {
        lua_pushboolean(L, (control.*Get)());
        return 1;
    });
}

}
