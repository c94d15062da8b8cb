// The monitor information library, for native code that opens it itself.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::ui::utility {

// Registers "qelMonitorInfo" with NewMonitorInfo and the metatable "qellua.qelMonitorInfo"; returns 1.
int luaopen_qelluaMonitorInfo(lua_State* L);

}

extern "C" int luaopen_qellua_qelMonitorInfo(lua_State* L);
