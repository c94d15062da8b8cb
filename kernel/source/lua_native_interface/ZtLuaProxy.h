// Invalidated proxies: a table or userdata that stood for a native object no longer valid raises an
// error on every field access.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

ZT_API void ZtLua_invalidateProxyUserdata(lua_State* state, int index);
