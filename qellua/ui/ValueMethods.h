// Methods that set or read one number, or a pair of numbers, of a control through one of its member functions.
#pragma once

#include "qellua/ui/MethodFrame.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace qellua::ui {

// The script number at the index as the parameter type of a setter: floating types narrowed, integers truncated
// toward zero.
template <typename Value>
Value CheckValue(lua_State* L, int index)
{
    if constexpr (std::is_floating_point_v<Value>)
        return static_cast<Value>(luaL_checknumber(L, index));
    else
        return CheckInteger<Value>(L, index);
}

template <typename Setter>
struct SetterTraits;

template <typename Class, typename Parameter>
struct SetterTraits<void (Class::*)(Parameter)> {
    using Value = std::decay_t<Parameter>;
};

// Sets argument 2 through the member function, which may be one of a base of the control.
template <typename Control, auto Set>
int SetValueMethod(lua_State* L)
{
    using Value = typename SetterTraits<decltype(Set)>::Value;
    return ControlMethod<Control>(L, [L](Control& control) {
        (control.*Set)(CheckValue<Value>(L, 2));
        return 0;
    });
}

// Pushes what the member function gives as one number.
template <typename Control, auto Get>
int GetValueMethod(lua_State* L)
{
    return ControlMethod<Control>(L, [L](Control& control) {
        lua_pushnumber(L, static_cast<lua_Number>((control.*Get)()));
        return 1;
    });
}

// Pushes the two members of the pair the member function gives.
template <typename Control, auto Get>
int GetPairMethod(lua_State* L)
{
    return ControlMethod<Control>(L, [L](Control& control) {
        const auto pair = (control.*Get)();
        lua_pushnumber(L, static_cast<lua_Number>(pair.first));
        lua_pushnumber(L, static_cast<lua_Number>(pair.second));
        return 2;
    });
}

// Sets the pair of arguments 2 and 3 through the member function taking a pair.
template <typename Control, auto Set>
int SetPairMethod(lua_State* L)
{
    using Pair = typename SetterTraits<decltype(Set)>::Value;
    return ControlMethod<Control>(L, [L](Control& control) {
        const auto first = CheckValue<typename Pair::first_type>(L, 2);
        const auto second = CheckValue<typename Pair::second_type>(L, 3);
        (control.*Set)(Pair(first, second));
        return 0;
    });
}

}
