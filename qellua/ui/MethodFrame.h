// The frame of every control method: self is argument 1, a userdata without a wrapper or node gives no results
// and reaches no toolkit code, and a failed typed cast ends the call with the error's key as the script error.
#pragma once

#include "qellua/ui/CheckedNodeCast.h"
#include "qellua/ui/ControlUserData.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace qellua::ui {

// A script number as an integer of the type: truncated toward zero, NaN 0, values outside the type's range
// saturated.
template <typename Integer>
Integer ToInteger(lua_Number number)
{
    using Limits = std::numeric_limits<Integer>;
    if (std::isnan(number))
        return 0;
    if (number <= static_cast<lua_Number>(Limits::min()))
        return Limits::min();
    if (number >= static_cast<lua_Number>(Limits::max()))
        return Limits::max();
    return static_cast<Integer>(number);
}

inline int32_t ToInteger32(lua_Number number) { return ToInteger<int32_t>(number); }

template <typename Integer = int32_t>
Integer CheckInteger(lua_State* L, int index)
{
    return ToInteger<Integer>(luaL_checknumber(L, index));
}

inline int32_t CheckInteger32(lua_State* L, int index) { return CheckInteger<int32_t>(L, index); }

// The fallback for none or nil.
template <typename Integer = int32_t>
Integer OptInteger(lua_State* L, int index, Integer fallback)
{
    return lua_isnoneornil(L, index) ? fallback : CheckInteger<Integer>(L, index);
}

inline int32_t OptInteger32(lua_State* L, int index, int32_t fallback) { return OptInteger<int32_t>(L, index, fallback); }

// A truth argument: the script truth rule when the argument is there, the fallback when the call has fewer
// arguments.
inline bool OptBoolean(lua_State* L, int index, bool fallback)
{
    return lua_gettop(L) >= index ? lua_toboolean(L, index) != 0 : fallback;
}

// Runs the body, which returns its number of results; the framework's error leaves as its key.
template <typename Body>
int RaiseErrorKeys(lua_State* L, Body&& body)
{
    std::string key;
    try {
        return std::forward<Body>(body)();
    } catch (const qelcore::config::Error& error) {
        key = error.GetKey();
    }
    lua_pushlstring(L, key.data(), key.size());
    return lua_error(L);
}

// A method of the wrapper itself: body(wrapper) runs when the userdata holds one.
template <typename Body>
int WrapperMethod(lua_State* L, Body&& body)
{
    LuaControlWrapperBase* wrapper = GetControlUserData(L, 1);
    if (!wrapper)
        return 0;
    return RaiseErrorKeys(L, [&] { return body(*wrapper); });
}

// A method of the node as a control class: body(control), or body(control, wrapper), runs with the node held for
// the call.
template <typename Control, typename Body>
int ControlMethod(lua_State* L, Body&& body)
{
    LuaControlWrapperBase* wrapper = GetControlUserData(L, 1);
    if (!wrapper)
        return 0;
    const qelui::ui::UI_NodeP node = wrapper->GetNode();
    if (!node)
        return 0;
    return RaiseErrorKeys(L, [&] {
        Control& control = *CheckedNodeCast<Control>(node.get());
        if constexpr (std::is_invocable_v<Body, Control&, LuaControlWrapperBase&>)
            return body(control, *wrapper);
        else
            return body(control);
    });
}

// A method of the plain node.
template <typename Body>
int NodeMethod(lua_State* L, Body&& body)
{
    return ControlMethod<qelui::ui::UI_Node>(L, std::forward<Body>(body));
}

}
