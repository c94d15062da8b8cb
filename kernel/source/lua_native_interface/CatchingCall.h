// Which function's protected call will catch an error raised now: lets a host tell an error a script gets back (from
// pcall, or as loadstring's result) from one that ends in native code.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

// The stack level, as lua_getstack counts it, of the function whose protected call catches an error raised on the
// state now; -1 when that protected call was made outside every function (by native code, no script running).
ZT_API int ZtExceptions_catchingCallerLevel(lua_State* state);
