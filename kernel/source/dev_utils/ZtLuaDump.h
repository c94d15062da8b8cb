// Stack and value dumps for the kernel log, built from short descriptions of values.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

// Pushes the description of the source state's slot onto the target state and returns it.
ZT_API const char* ZtLua_shortStringDescription(lua_State* source, lua_State* target, int index);
ZT_API const char* ZtLua_stringDescription(lua_State* source, lua_State* target, int index);

// Every dump leaves the stack as it found it.
ZT_API void ZtLua_dumpStackComment(lua_State* state, const char* comment);
ZT_API void ZtLua_dumpStack(lua_State* state, const char* comment);
ZT_API void ZtLua_dumpStackVerbose(lua_State* state, const char* comment);
ZT_API void dumpState(lua_State* state);
ZT_API void ZtLua_dumpValue(lua_State* state, int index, const char* label);
ZT_API void dumpValue(lua_State* state, int index);
