// The kernel log: one process-wide sink (standard error, or standard output when switched to the
// console) receiving "L: ", the message and "\r\n" for every line.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

ZT_API int ZtLua_setLogToConsole(int toConsole);
ZT_API void ZtLua_alwaysLogString(const char* text);
ZT_API void ZtLua_debugLogString(const char* text);
// Formats with the VM's formatter (%s, %d, %f, %p, %c, %%).
ZT_API void ZtLua_dprintf(lua_State* state, const char* format, ...);

// Print replacements: the arguments through the global tostring, joined by tabs, as one log line.
ZT_API int ZtLua_alwaysPrint_L(lua_State* state);
ZT_API int ZtLua_alwaysStdout_L(lua_State* state);
ZT_API int ZtLua_debugPrint_L(lua_State* state);
// Calls its first argument with the rest and returns all its results.
ZT_API int ZtLua_callWithAutoReleasePool(lua_State* state);
