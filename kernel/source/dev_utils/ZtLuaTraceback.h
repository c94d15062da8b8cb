// Script tracebacks for the kernel log: one line per level with its name and position.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

ZT_API void ZtLua_dumpTraceback(lua_State* state, const char* comment);
ZT_API void ZtLua_dumpTracebackVerbose(lua_State* state, const char* comment);
ZT_API void ZtLua_dumpTracebackSkippingLevels(lua_State* state, const char* comment, int levels);
ZT_API void dumpTrace(lua_State* state);
