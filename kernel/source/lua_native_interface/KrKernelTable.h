// The kernel table "kernel" handed to scripts: logger, getResource, newTransitQueue, getDebugQueue.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

// Script C function: pushes the registry's "kernel" when it is set, otherwise a new table.
ZT_API int KrKernelTable_L(lua_State* state);
