// Registry caches: per-universe objects kept under the addresses of a native module's static data,
// so that each is made once: tables, literal strings and native closures.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

#include <cstddef>

// Pushes a metatable for a table being made.
using ZtMetatableMaker = void (*)(lua_State* state);

// Tables cached raw under a key in the registry table named by the cache name (the registry
// itself without one); the push functions return 1 when they made the table, 0 when it existed.
ZT_API int ZtLua_pushCachedTable(lua_State* state, const char* cacheName, const void* key);
ZT_API int ZtLua_pushCachedTableWithMetatable(lua_State* state, const char* cacheName, const void* key,
    ZtMetatableMaker maker);
// Pushes the cached value and returns 1, or pushes nothing and returns 0.
ZT_API int ZtLua_pushOptCachedTable(lua_State* state, const char* cacheName, const void* key);
ZT_API int ZtLua_pushNewTableWithMetatable(lua_State* state, ZtMetatableMaker maker);

// The string of a text, cached under the text's address; a null text pushes nil.
ZT_API int ZtLua_pushCachedLiteral_imp(lua_State* state, const char* text, size_t length);
#define ZtLua_pushCachedLiteral(state, literal) ZtLua_pushCachedLiteral_imp((state), "" literal, sizeof(literal) - 1)

// A closure of the function over the top values, or nil for a null function without values.
ZT_API int ZtLua_pushCClosure(lua_State* state, lua_CFunction function, int values);
// A closure cached under the key (made once), or a new one without a key.
ZT_API int ZtLua_pushCFunctionWithUDRef(lua_State* state, lua_CFunction function, const void* key);
