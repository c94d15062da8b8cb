// Method dispatch: finding a method on an object by name, first in the method table that its
// metatable advertises under "__hasmethods", and calling it ("send").
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

#include <cstddef>

// The name is on top: replaced by the method (1), or popped (0).
ZT_API int ZtLua_getMethod(lua_State* state, int objectIndex);
// Pushes the method (1), or nothing (0).
ZT_API int ZtLua_getMethodByName(lua_State* state, int objectIndex, const char* name);

// The object, its arguments and the method name are on top: calls the method with the object and
// the arguments and returns the number of results left in their place. Errors name the method
// "< unknown >" for the stack form.
ZT_API int ZtLua_stackSend(lua_State* state, int argumentCount, int resultCount);
// Pushes the name (a cached literal) above the object and its arguments, then sends.
ZT_API int ZtLua_send_imp(lua_State* state, const char* name, size_t length, int argumentCount, int resultCount);
#define ZtLua_send(state, literal, argumentCount, resultCount) \
    ZtLua_send_imp((state), "" literal, sizeof(literal) - 1, (argumentCount), (resultCount))
