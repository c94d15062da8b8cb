// Chunk loading: source text or precompiled code loaded into a state with an environment chosen by
// the caller, and the capture of each chunk's text for a remote debugger.
//
// The caller first pushes the environment, a table or nil for the state's default; that slot then
// receives the loaded chunk, or the error message when loading failed.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

#include <cstddef>
#include <cstdint>

struct ZtLuaUniverse;

// Called with the chunk's text and name (null when none was given).
using ZtCodeCaptureHook = void (*)(lua_State* state, const char* buffer, size_t length, const char* chunkName);

// The VM's load status; a null name loads the chunk as "< anonymous >".
ZT_API int ZtLua_loadChunkFromBuffer(lua_State* state, const char* buffer, size_t length, const char* chunkName);
ZT_API int ZtLua_loadChunkFromString(lua_State* state, const char* text, const char* chunkName);
// Load, then call in protected mode with all results: the load or the call status; the results or
// the message take the environment slot's place.
ZT_API int ZtLua_pcallChunkFromBuffer(lua_State* state, const char* buffer, size_t length, const char* chunkName);
ZT_API int ZtLua_pcallChunkFromString(lua_State* state, const char* text, const char* chunkName);
// As the protected forms, raising a failure's message again; the number of results.
ZT_API int ZtLua_callChunkFromBuffer(lua_State* state, const char* buffer, size_t length, const char* chunkName);
ZT_API int ZtLua_callChunkFromString(lua_State* state, const char* text, const char* chunkName);
// Script function (code, chunk name): the chunk loaded with the global table as environment.
ZT_API int ZtLua_loadAndCaptureChunk_L(lua_State* state);

// Push the captured text or name of a script function and return 1, or push nothing and return 0.
ZT_API int ZtLua_getFunctionCodeChunk(lua_State* state, int index);
ZT_API int ZtLua_getFunctionChunkName(lua_State* state, int index);

// A universe's capture settings; the setters return the previous value. Capture acts only while
// the universe has a debugger.
ZT_API ZtCodeCaptureHook ZtLua_setCodeCaptureHook(ZtLuaUniverse* universe, ZtCodeCaptureHook hook);
ZT_API int32_t ZtLua_setCodeCapturing(ZtLuaUniverse* universe, int32_t capturing);
ZT_API ZtCodeCaptureHook ZtLua_getCodeCaptureHook(ZtLuaUniverse* universe);
ZT_API int32_t ZtLua_getCodeCapturing(ZtLuaUniverse* universe);
