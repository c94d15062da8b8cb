// Inside the direct objects: the per-universe caches, the private metatable keys and walks up a
// class's superclass chain.
#pragma once

#include "kernel/source/direct_objects/ZtDirectObject.h"

#include <lua.h>

#include <cstddef>

namespace kernel::direct_objects {

// The registry cache holding every per-universe table of the direct objects.
constexpr const char* cacheName = "ZtDirectObject";

// Every direct object's metatable carries this class's mark.
extern const ZtDirectObjectClass stubGcClass;

// Metatable fields under private light-userdata keys: the exact class and its name.
extern char exactClassKey;
extern char classNameKey;

const char* nameOf(const ZtDirectObjectClass* objectClass);
size_t instanceSizeOf(const ZtDirectObjectClass* objectClass);
// The first class up the chain with a size or a copy function supplies the copy function.
decltype(ZtDirectObjectClass::copy) copyFunctionOf(const ZtDirectObjectClass* objectClass);
// The nearest method of that name up the chain, the class's own first; null when none.
ZtDirectObjectFunction findMethod(const ZtDirectObjectClass* objectClass, const char* name);

// The exact class of the direct object at the index; null for any other value.
const ZtDirectObjectClass* classOf(lua_State* state, int index);
// Pushes a zero-filled instance of the class without its metatable; its address.
void* newInstanceUserdata(lua_State* state, const ZtDirectObjectClass* objectClass);
// Pushes the class's metatable, built on first use in the universe.
void pushMetatable(lua_State* state, const ZtDirectObjectClass* objectClass);

// Statistics: one more live instance of the class; the collection closure of every metatable.
void countAllocation(lua_State* state, const ZtDirectObjectClass* objectClass);
int collectObject(lua_State* state);

}
