// The methods of sliders: the value and the extent it moves in.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/MethodFrame.h"

#include "toolkit/qelui/controls/UI_Slider.h"

namespace qellua::ui {

namespace {

using qelui::controls::UI_Slider;

// Gives scripts a slider's value and extent as plain numbers. Each function works inside
// ControlMethod, which supplies the slider; setters read from stack index 2 on, and getters return
// how many numbers they pushed.
int GetNumericValue(lua_State* L)
{
    return ControlMethod<UI_Slider>(L, [L](UI_Slider& slider) {
        lua_pushnumber(L, slider.GetValue());
        return 1;
    });
}

int SetNumericValue(lua_State* L)
{
    return ControlMethod<UI_Slider>(L, [L](UI_Slider& slider) {
        slider.SetValue(luaL_checknumber(L, 2));
        return 0;
    });
}

int GetExtent(lua_State* L)
{
    return ControlMethod<UI_Slider>(L, [L](UI_Slider& slider) {
        const auto extent = slider.GetExtent();
        // Pushed in the order SetExtent reads them, so a script can pass both results straight
        // back.
        lua_pushnumber(L, extent.first);
        lua_pushnumber(L, extent.second);
        return 2;
    });
}

int SetExtent(lua_State* L)
{
    return ControlMethod<UI_Slider>(L, [L](UI_Slider& slider) {
        const double first = luaL_checknumber(L, 2);
        // Both ends are read before the slider changes, so a missing second number raises an error
        // and leaves the extent alone.
        const double second = luaL_checknumber(L, 3);
        slider.SetExtent({first, second});
        return 0;
    });
}

}

const luaL_Reg sliderMethods[] = {
    {"GetNumericValue", GetNumericValue},
    {"SetNumericValue", SetNumericValue},
    {"GetExtent", GetExtent},
    {"SetExtent", SetExtent},
    {nullptr, nullptr},
};

}
