// Direct objects: native records exposed to scripts as full userdata whose bytes are the record,
// described by constant class descriptions that become one cached metatable per class and universe.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

#include <cstddef>

struct ZtDirectObjectClass;

// Native functions of a class get the instance's address; the stack is the script call's, with
// the object at index 1. They return the number of results, as script C functions do.
using ZtDirectObjectFunction = int (*)(void* instance, lua_State* state);

struct ZtDirectObjectMethod {
    const char* name;  // null ends the list; metamethod names go to the metatable
    ZtDirectObjectFunction function;
};

// Getters are called with (object, key), setters with (object, key, value); either may be null.
struct ZtDirectObjectField {
    const char* name;  // null ends the list
    ZtDirectObjectFunction getter;
    ZtDirectObjectFunction setter;
};

struct ZtDirectObjectClass {
    const ZtDirectObjectClass* superclass;
    const char* name;  // "< anonymous >" when null
    size_t instanceSize;  // the first non-zero size up the chain is every instance's
    // Called with the stack indices of the metatable and the methods table once both are built.
    void (*customizeMetatable)(lua_State* state, int metatable, int methods);
    // Called when a class object is called, with the class object and the arguments on the stack;
    // without one a zero-filled instance is made.
    int (*constructor)(const ZtDirectObjectClass* objectClass, lua_State* state);
    // Packs, unpacks and copies instances; a moving copy leaves the source owning nothing.
    void (*copy)(void* destination, const void* source, size_t size, int moveSemantics);
    const ZtDirectObjectMethod* methods;
    const ZtDirectObjectField* fields;
};

// Pushes a new zero-filled instance with the class's metatable and counts it.
ZT_API void* ZtDirectObject_checkPushAllocToLua(lua_State* state, const ZtDirectObjectClass* objectClass);
// The instance when the value is an object of the class or a subclass; else null, or for the
// "check" form the error "Expected object of class %s at index %d, got value of type %s.".
ZT_API void* ZtDirectObject_fromLua(lua_State* state, int index, const ZtDirectObjectClass* objectClass);
ZT_API void* ZtDirectObject_checkFromLua(lua_State* state, int index, const ZtDirectObjectClass* objectClass);
// The default for none or nil; other values as the "check" form.
ZT_API void* ZtDirectObject_optFromLua(lua_State* state, int index, const ZtDirectObjectClass* objectClass,
    void* defaultValue);
ZT_API int ZtDirectObject_classHasSuperclass(const ZtDirectObjectClass* objectClass,
    const ZtDirectObjectClass* superclass);

// Packed object: the class pointer, then the instance's bytes as its copy function writes them.
// The size (instance size + 8) is computed without writing when the destination is null; 0 when
// the class has no copy function.
ZT_API size_t ZtDirectObject_pack(const ZtDirectObjectClass* objectClass, void* instance, void* destination,
    int moveSemantics);
// 0 when the value is not a direct object or cannot be packed.
ZT_API size_t ZtDirectObject_packFromLua(lua_State* state, int index, void* destination, int moveSemantics);
// With a state, pushes a new instance moved out of the packed one; then, with or without a state,
// the class's "__gc" releases what the packed bytes still hold. Returns the bytes consumed.
ZT_API size_t ZtDirectObject_unpack(void* packed, lua_State* state);
// Pushes a copy onto the destination state; false for other values and classes without a copy function.
ZT_API int ZtDirectObject_copyFromLuaStateToLuaState(lua_State* source, int index, lua_State* destination,
    int moveSemantics);

// The class object of a class, made once per universe.
ZT_API void ZtDirectObject_checkPushClassToLua(lua_State* state, const ZtDirectObjectClass* objectClass);
// Counts the object down now; its collection then does not count it again.
ZT_API void ZtDirectObject_predecrementCount(lua_State* state, int index);
ZT_API void ZtDirectObject_memcpy(void* destination, const void* source, size_t size, int moveSemantics);
