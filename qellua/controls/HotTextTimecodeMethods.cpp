// The methods of timecode hot texts ("qelHotTextTimecode"), after those of hot-text numbers.
#include "qellua/controls/TimecodeConverters.h"
#include "qellua/controls/UI_HotTextTimecode.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/MethodTables.h"

namespace qellua::ui {

namespace {

using controls::UI_HotTextTimecode;

// Gives scripts the value, range and conversion functions of a timecode hot text. Each function
// runs its body through TimecodeMethod, which has ControlMethod supply the native control;
// arguments start at index 2. Script functions are wrapped by the two MakeScript helpers before
// the control stores them.
template <typename Body>
int TimecodeMethod(lua_State* L, Body&& body)
{
    return ControlMethod<UI_HotTextTimecode>(L, std::forward<Body>(body));
}

int GetNumericValue(lua_State* L)
{
    return TimecodeMethod(L, [L](UI_HotTextTimecode& timecode) {
        lua_pushnumber(L, timecode.GetValue());
        return 1;
    });
}

// The range of SetMinMax does not apply.
int SetNumericValue(lua_State* L)
{
    return TimecodeMethod(L, [L](UI_HotTextTimecode& timecode) {
        timecode.SetValue(luaL_checknumber(L, 2));
        return 0;
    });
}

int SetValueToStringFunction(lua_State* L)
{
    return TimecodeMethod(L, [L](UI_HotTextTimecode& timecode) {
        // The wrapper is built first, so an argument that is not a function raises its error while
        // the old conversion is still in place.
        timecode.SetValueToStringFunction(controls::MakeScriptValueToString(L, 2));
        return 0;
    });
}

int SetStringToValueFunction(lua_State* L)
{
    return TimecodeMethod(L, [L](UI_HotTextTimecode& timecode) {
        timecode.SetStringToValueFunction(controls::MakeScriptStringToValue(L, 2));
        return 0;
    });
}

int IsEditingInPlace(lua_State* L)
{
    return TimecodeMethod(L, [L](UI_HotTextTimecode& timecode) {
        lua_pushboolean(L, timecode.IsEditingInPlace());
        return 1;
    });
}

int SetMinMax(lua_State* L)
{
    return TimecodeMethod(L, [L](UI_HotTextTimecode& timecode) {
        // Read in its own statement because C++ leaves the evaluation order of call arguments
        // open; this way a bad minimum is reported before a bad maximum, and neither changes the
        // range.
        const lua_Number minimum = luaL_checknumber(L, 2);
        timecode.SetMinMax(minimum, luaL_checknumber(L, 3));
        return 0;
    });
}

}

const luaL_Reg hotTextTimecodeMethods[] = {
    {"GetNumericValue", GetNumericValue},
    {"SetNumericValue", SetNumericValue},
    {"SetValueToStringFunction", SetValueToStringFunction},
    {"SetStringToValueFunction", SetStringToValueFunction},
    {"IsEditingInPlace", IsEditingInPlace},
    {"SetMinMax", SetMinMax},
    {nullptr, nullptr},
};

}
