// The methods of buttons: the value, the drawing flags, the content offset, the corner radius and the strokes.
#include "qellua/ui/MethodTables.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/FlagMethods.h"

#include "toolkit/qelui/controls/UI_Button.h"

#include <utility>

namespace qellua::ui {

namespace {

using qelui::controls::UI_Button;

// The script's truth becomes the integer the button stores: `b:SetValue(false)` sends 0, and
// `b:SetValue()` sends 1 because a left-out argument defaults to true. The lambda's return value
// is the number of Lua results, here none.
int SetValue(lua_State* L)
{
    return ControlMethod<UI_Button>(L, [L](UI_Button& button) {
        button.SetValue(OptBoolean(L, 2, true) ? 1 : 0);
        return 0;
    });
}

// Compares with 1 instead of testing for non-zero, so a button value of 2 reads as false, just as
// 0 does.
int GetValue(lua_State* L)
{
    return ControlMethod<UI_Button>(L, [L](UI_Button& button) {
        lua_pushboolean(L, button.GetValue() == 1);
        return 1;
    });
}

int SetContentOffset(lua_State* L)
{
    return ControlMethod<UI_Button>(L, [L](UI_Button& button) {
        // Checked before the conversion, so a non-table ends in a Lua argument error and the
        // button keeps its offset.
        luaL_checktype(L, 2, LUA_TTABLE);
        qelcore::geom::PointF offset{};
        vellam::GetPointF32FromLua(L, 2, offset);
        button.SetContentOffset(offset);
        return 0;
    });
}

int SetCornerRadius(lua_State* L)
{
    return ControlMethod<UI_Button>(L, [L](UI_Button& button) {
        button.SetCornerRadius(static_cast<float>(luaL_checknumber(L, 2)));
        return 0;
    });
}

// The float is widened to Lua's number type. A radius given as 0.1 and kept as a float reads back
// as about 0.10000000149, so scripts should compare with a tolerance.
int GetCornerRadius(lua_State* L)
{
    return ControlMethod<UI_Button>(L, [L](UI_Button& button) {
        lua_pushnumber(L, button.GetCornerRadius());
        return 1;
    });
}

int SetStrokeSizes(lua_State* L)
{
    return ControlMethod<UI_Button>(L, [L](UI_Button& button) {
        // Both sizes are read before the button is touched, so a bad second argument leaves the
        // old strokes in place.
        const auto first = static_cast<float>(luaL_checknumber(L, 2));
        const auto second = static_cast<float>(luaL_checknumber(L, 3));
        button.SetStrokeSizes(std::make_pair(first, second));
        return 0;
    });
}

// Returns two separate values instead of a table, in the order SetStrokeSizes takes them, so
// `a:SetStrokeSizes(b:GetStrokeSizes())` copies the strokes. The returned count must match the
// number of pushes.
int GetStrokeSizes(lua_State* L)
{
    return ControlMethod<UI_Button>(L, [L](UI_Button& button) {
        const std::pair<float, float> sizes = button.GetStrokeSizes();
        lua_pushnumber(L, sizes.first);
        lua_pushnumber(L, sizes.second);
        return 2;
    });
}

// Fixes the class to UI_Button, so a table row names only the member. Each member pointer yields
// its own plain lua_CFunction, which needs no upvalue to know its flag; a setter that does not
// take a single bool will not compile.
template <void (UI_Button::*Set)(bool)>
constexpr lua_CFunction SetFlag = SetFlagMethod<UI_Button, Set>;
template <bool (UI_Button::*Get)() const>
constexpr lua_CFunction GetFlag = GetFlagMethod<UI_Button, Get>;

}

// The row names are what scripts look up, so renaming one breaks scripts while the C++ still
// compiles. The null row marks the end of the table, so new rows go above it.
const luaL_Reg buttonMethods[] = {
    {"SetValue", SetValue},
    {"GetValue", GetValue},
    {"SetDisplayContainerNever", SetFlag<&UI_Button::SetDisplayContainerNever>},
    {"ShouldDisplayContainerNever", GetFlag<&UI_Button::ShouldDisplayContainerNever>},
    {"SetDisplayContainerAlways", SetFlag<&UI_Button::SetDisplayContainerAlways>},
    {"ShouldDisplayContainerAlways", GetFlag<&UI_Button::ShouldDisplayContainerAlways>},
    {"SetDisplayBorderNever", SetFlag<&UI_Button::SetDisplayBorderNever>},
    {"ShouldDisplayBorderNever", GetFlag<&UI_Button::ShouldDisplayBorderNever>},
    {"SetDisplayBorderAlways", SetFlag<&UI_Button::SetDisplayBorderAlways>},
    {"ShouldDisplayBorderAlways", GetFlag<&UI_Button::ShouldDisplayBorderAlways>},
    {"SetDisplayChromelessNormalState", SetFlag<&UI_Button::SetDisplayChromelessNormalState>},
    {"ShouldDisplayChromelessNormalState", GetFlag<&UI_Button::ShouldDisplayChromelessNormalState>},
    {"SetInsetUndrawnSpace", SetFlag<&UI_Button::SetInsetUndrawnSpace>},
    {"ShouldInsetUndrawnSpace", GetFlag<&UI_Button::ShouldInsetUndrawnSpace>},
    {"SetDrawInnerBevelOutline", SetFlag<&UI_Button::SetDrawInnerBevelOutline>},
    {"ShouldDrawInnerBevelOutline", GetFlag<&UI_Button::ShouldDrawInnerBevelOutline>},
    {"SetChangeFocusOnClick", SetFlag<&UI_Button::SetChangeFocusOnClick>},
    {"GetChangeFocusOnClick", GetFlag<&UI_Button::GetChangeFocusOnClick>},
    {"SetNotificationOnMouseDown", SetFlag<&UI_Button::SetNotificationOnMouseDown>},
    {"GetNotificationOnMouseDown", GetFlag<&UI_Button::GetNotificationOnMouseDown>},
    {"SetSpringLoaded", SetFlag<&UI_Button::SetSpringLoaded>},
    {"SetContentOffset", SetContentOffset},
    {"SetCornerRadius", SetCornerRadius},
    {"GetCornerRadius", GetCornerRadius},
    {"SetStrokeSizes", SetStrokeSizes},
    {"GetStrokeSizes", GetStrokeSizes},
    {nullptr, nullptr},
};

}
