// The interval argument of the script methods that install timers.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::ui {

// Seconds narrowed to single precision: zero or more (an infinite interval never fires); one below zero or no
// number raises the argument error.
inline float CheckTimerSeconds(lua_State* L, int index)
{
    const lua_Number seconds = luaL_checknumber(L, index);
    if (!(seconds >= 0))
        luaL_argerror(L, index, "interval below zero or not a number");
    return static_cast<float>(seconds);
}

}
