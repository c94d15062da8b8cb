// Kernel start-up and setup procedures: named native functions run in priority order on every
// universe's main state when it opens (kind 0) and on every new state (kind 1).
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

#include <cstdint>

// Registers the kernel's own procedures and records the main thread; once, before any universe.
ZT_API void KrInit(void);

// Lower priorities run first, equal ones in the order of registration; closed once a universe opened.
ZT_API void ZtLuaState_addSetupProc(int32_t priority, const char* name, lua_CFunction setupProc, int32_t kind);
