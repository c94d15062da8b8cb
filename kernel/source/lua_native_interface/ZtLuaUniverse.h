// Universes and states: a universe is one global state of the virtual machine with the kernel's
// record of it; a state is a script thread in a universe, anchored, counted and set up.
#pragma once

#include "kernel/source/ZtLinkage.h"
#include "kernel/source/lua_native_interface/ZtExceptions.h"

#include <lua.h>

struct ZtLuaUniverse;
struct ZtDebugger;

using ZtConfigurationHandler = const char* (*)(lua_State* state, void* first, void* second);
using ZtDebugHook = void (*)(lua_State* state);

// Null on any failure; the registry field "universeName" holds the name (nil for a null name).
ZT_API ZtLuaUniverse* ZtLuaUniverse_open(ZtDebugger* debugger, const char* name);
ZT_API ZtLuaUniverse* ZtLuaUniverse_createMainUniverse(ZtDebugger* debugger);
ZT_API int ZtLuaUniverse_close(ZtLuaUniverse* universe);

// Null when a setup procedure or the debug hook failed.
ZT_API lua_State* ZtLuaState_open(ZtLuaUniverse* universe);
// Releases the state's anchor and count; the thread itself is left to the collector.
ZT_API void ZtLuaState_close(lua_State* state);
ZT_API ZtLuaUniverse* ZtLuaState_getUniverse(lua_State* state);
ZT_API int ZtLuaState_isMainUniverse(lua_State* state);
ZT_API void ZtLuaState_checkMainUniverse(lua_State* state);

ZT_API ZtLuaUniverse* ZtLuaUniverse_getMain(void);
ZT_API int ZtLuaUniverse_isMain(ZtLuaUniverse* universe);
ZT_API int ZtLuaUniverse_mainClosing(void);
ZT_API int ZtLuaUniverse_mainClosed(void);

ZT_API ZtDebugger* ZtLuaUniverse_getDebugger(ZtLuaUniverse* universe);
ZT_API void* ZtLuaUniverse_getProtos(ZtLuaUniverse* universe);
ZT_API void ZtLuaUniverse_setProtos(ZtLuaUniverse* universe, void* protos);
ZT_API ZtExceptionHandlers* ZtLuaUniverse_getExceptionHandlers(ZtExceptionHandlers* handlers, ZtLuaUniverse* universe);
ZT_API void ZtLuaUniverse_setExceptionHandlers(ZtLuaUniverse* universe, const ZtExceptionHandlers* handlers);
ZT_API void ZtLuaUniverse_setDebugHook(ZtLuaUniverse* universe, ZtDebugHook hook);
ZT_API void ZtLuaUniverse_setConfigurationHandler(ZtLuaUniverse* universe, ZtConfigurationHandler handler);
ZT_API const char* ZtLuaUniverse_getConfiguration(lua_State* state, void* first, void* second);

// A state without a universe; its errors take the kernel's default handlers.
ZT_API lua_State* ZtRawLuaState_open(void);
ZT_API void ZtRawLuaState_close(lua_State* state);
