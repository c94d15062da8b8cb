// The remote script debugger: an HTTP server on the loopback interface whose requests a script
// IDE sends, a universe of its own ("Debugger") that answers them, and, in every universe opened
// with the debugger, halts, stepping, breakpoints, throw interception and code capture.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

#include <cstdint>

struct ZtDebugger;

// The ports text is "N" or "127.0.0.1:N" ("0" picks a free port); anything else prints
// "Cannot listen on TEXT" and gives null, as does a configuration whose ZtDebugger.enabled is false.
ZT_API ZtDebugger* KrDebugger_open(const char* listeningPorts);
// Stops the server, lets every halted thread run and closes the debugger's universe. Universes
// opened with the debugger are closed first.
ZT_API void KrDebugger_terminate(ZtDebugger* debugger);
// The port bound, as text.
ZT_API const char* KrDebugger_getListeningPorts(const ZtDebugger* debugger);

// Script function (message [, file [, line]]): brings the IDE forward for a halted thread; true
// when the thread stays halted for the IDE, false when it should run on.
ZT_API int activateRemoteLuaDebugger_L(lua_State* state);

// Sets (or clears) the halt of the line in every function of the state's universe whose chunk
// has that name; the number of functions changed.
ZT_API int ZtLua_addBreakpointToProtos(lua_State* state, const char* chunkName, int line, int set, lua_Hook hook);
// Stops the state in its caller once the running function returns (nothing without a debugger).
ZT_API void ZtLua_breakLua(lua_State* state);
ZT_API void ZtDebugger_disablePullBreakpointsFromOstrel(void);

// The set of a universe's live function prototypes.
ZT_API void* ZtLuaInternalProtos_newProtos(void);
ZT_API void ZtLuaInternalProtos_deleteProtos(void* protos);
