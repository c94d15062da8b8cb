// Mouse and keyboard event values: the toolkit's fields by the names the event modules expect.
#include "qellua/ui/EventValues.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace qellua::ui {

namespace {

using qelui::ui::KeyboardEvent;
using qelui::ui::MouseEvent;

// Calls the constructor global below its arguments; its one result, or the error message, stays.
int CallConstructor(lua_State* L, int arguments)
{
    // The status can be ignored: success and failure both replace the function and its arguments
    // with exactly one value.
    lua_pcall(L, arguments, 1, 0);
    return 1;
}

// Expects the table on top of the stack; once the value is pushed the table is at -2, and
// lua_setfield pops the value again.
void SetNumber(lua_State* L, const char* name, lua_Number value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

// Truncates toward zero and clamps to the int32_t range: -2.7 gives -2 and 3e9 gives 2147483647.
// NaN needs its own test first, because it fails both comparisons and casting it would be
// undefined.
int32_t ToInt32(lua_Number value)
{
    if (std::isnan(value))
        return 0;
    if (value <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (value >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// Reads a required field and leaves the stack as it found it. Numeric strings pass, as
// lua_isnumber accepts them; a missing field is reported as "got nil".
lua_Number NumberField(lua_State* L, int index, const char* name)
{
    lua_getfield(L, index, name);
    if (!lua_isnumber(L, -1)) {
        const std::string message = std::string("number expected in field '") + name + "', got " +
                                    luaL_typename(L, -1);
        // Does not return, so the code below runs only with a number on top.
        luaL_argerror(L, index, message.c_str());
    }
    const lua_Number value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// Reads from the table on top of the stack and leaves that table there.
float Coordinate(lua_State* L, const char* name)
{
    lua_getfield(L, -1, name);
    const float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return value;
}

}

// Builds one table of named fields as the constructor's only argument. The function is pushed
// before the table because lua_pcall expects it below its arguments.
int PushMouseEventToLua(lua_State* L, const MouseEvent& event)
{
    luaL_checkstack(L, 4, "no room for a mouse event");
    lua_getfield(L, LUA_GLOBALSINDEX, "qellua_CreateNewQELUIMouseEvent");
    lua_createtable(L, 0, 12);
    SetNumber(L, "action", event.GetAction());
    SetNumber(L, "button", event.GetButton());
    SetNumber(L, "click_count", event.GetClickCount());
    SetNumber(L, "positionX", event.GetPosition().x);
    SetNumber(L, "positionY", event.GetPosition().y);
    SetNumber(L, "modkey", event.GetModKey());
    SetNumber(L, "mouse_wheel_delta", event.GetMouseWheelDelta());
    SetNumber(L, "wheel_axis", event.GetWheelAxis());
    SetNumber(L, "rotation_degrees", event.GetRotationDegrees());
    SetNumber(L, "magnification_amount", event.GetMagnificationAmount());
    SetNumber(L, "swipe_direction", event.GetSwipeDirection());
    SetNumber(L, "mouse_wheel_deltaX", event.GetMouseWheelDeltaX());
    return CallConstructor(L, 1);
}

// Passes five positional arguments instead of a table, so their order is part of the agreement
// with the script constructor. With the function they fill the six slots asked for.
int PushKeyboardEventToLua(lua_State* L, const KeyboardEvent& event)
{
    luaL_checkstack(L, 6, "no room for a keyboard event");
    lua_getfield(L, LUA_GLOBALSINDEX, "qellua_CreateNewQELUIKeyboardEvent");
    lua_pushnumber(L, event.GetAction());
    lua_pushnumber(L, event.GetCharacter(0));
    lua_pushnumber(L, event.GetKeyCode().GetValue(true));
    lua_pushnumber(L, event.GetModKey());
    lua_pushboolean(L, event.IsRepeating() ? 1 : 0);
    return CallConstructor(L, 5);
}

bool GetMouseEventFromLua(lua_State* L, int index, std::unique_ptr<MouseEvent>& out)
{
    if (lua_isnoneornil(L, index))
        return false;
    luaL_checktype(L, index, LUA_TTABLE);
    // Turns a relative index into a stack position, which NumberField's argument errors then
    // report: with three values on the stack, -1 becomes 3. Pseudo-indices are left alone.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    auto event = std::make_unique<MouseEvent>();
    event->SetAction(static_cast<qelui::ui::MouseAction>(ToInt32(NumberField(L, index, "action"))));
    event->SetButton(ToInt32(NumberField(L, index, "button")));
    event->SetClickCount(ToInt32(NumberField(L, index, "clickCount")));
    // Only the low eight bits survive the second cast: 257 becomes 1.
    event->SetModKey(static_cast<uint8_t>(ToInt32(NumberField(L, index, "modKey"))));
    event->SetMouseWheelDelta(ToInt32(NumberField(L, index, "mouseWheelDelta")));
    event->SetWheelAxis(ToInt32(NumberField(L, index, "mouseWheelAxis")));
    event->SetRotationDegrees(static_cast<float>(NumberField(L, index, "rotationDegrees")));
    event->SetMagnificationAmount(static_cast<float>(NumberField(L, index, "magnificationAmount")));
    event->SetSwipeDirection(ToInt32(NumberField(L, index, "swipeDirection")));
    event->SetMouseWheelDeltaX(ToInt32(NumberField(L, index, "mouseWheelDeltaX")));
    luaL_checkstack(L, 2, "no room for a mouse event's position");
    lua_getfield(L, index, "position");
    if (!lua_istable(L, -1))
        luaL_error(L, "mouse event position is a %s, not a table", luaL_typename(L, -1));
    // C++ leaves open which Coordinate call runs first; either order works because each one
    // restores the stack.
    const qelui::ui::PointF position(Coordinate(L, "x"), Coordinate(L, "y"));
    lua_pop(L, 1);
    event->SetPosition(position);
    event->SetGlobalPosition(position);
    // Assigned last, so a field that raises an error leaves the caller's event unchanged.
    out = std::move(event);
    return true;
}

}
