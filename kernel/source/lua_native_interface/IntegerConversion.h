// Converting script numbers to fixed-width integers without undefined conversions.
#pragma once

#include <lua.h>

#include <limits>

namespace kernel {

// The integer a number truncates to toward zero, when the type holds it (never NaN or infinities).
template <typename Integer>
bool truncatesInto(lua_Number number, Integer& result)
{
    constexpr lua_Number lowest = static_cast<lua_Number>(std::numeric_limits<Integer>::min());
    constexpr lua_Number beyond = -lowest;  // 2^31 or 2^63
    if (!((number == lowest || number > lowest - 1) && number < beyond))
        return false;
    result = static_cast<Integer>(number);
    return true;
}

// A number that is exactly an integer of the type.
template <typename Integer>
bool isIntegral(lua_Number number, Integer& result)
{
    return truncatesInto(number, result) && static_cast<lua_Number>(result) == number;
}

}
