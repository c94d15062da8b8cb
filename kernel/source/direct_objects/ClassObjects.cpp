// Class objects: instances of "ZtDirectObject_Class" holding a class pointer, made once per class
// and universe; calling one makes an instance, testObject tells instances apart.
#include "kernel/source/direct_objects/DirectObjectInternals.h"

#include "kernel/source/lua_native_interface/ZtExceptions.h"
#include "kernel/source/lua_native_interface/ZtLuaCache.h"

namespace {

char classObjectsKey;

// The instance's memory holds a class pointer, so its address is a pointer to that pointer and is
// dereferenced once.
const ZtDirectObjectClass* describedClass(void* instance)
{
    return *static_cast<const ZtDirectObjectClass* const*>(instance);
}

// (class object, value)
int testObject(void* instance, lua_State* L)
{
    // Instances of subclasses pass too, and a mismatch gives false rather than an error.
    lua_pushboolean(L, ZtDirectObject_fromLua(L, 2, describedClass(instance)) != nullptr);
    return 1;
}

// (class object, ...)
int callClass(void* instance, lua_State* L)
{
    const ZtDirectObjectClass* objectClass = describedClass(instance);
    // Only the class's own constructor is consulted, not one from its superclasses. Without it the
    // arguments are ignored and a zero-filled instance is returned.
    if (objectClass->constructor)
        return objectClass->constructor(objectClass, L);
    ZtDirectObject_checkPushAllocToLua(L, objectClass);
    return 1;
}

const ZtDirectObjectMethod classMethods[] = {{"testObject", testObject}, {"__call", callClass}, {nullptr, nullptr}};

const ZtDirectObjectClass classClass = {
    nullptr, "ZtDirectObject_Class", sizeof(void*), nullptr, nullptr, ZtDirectObject_memcpy, classMethods, nullptr};

}

void ZtDirectObject_checkPushClassToLua(lua_State* L, const ZtDirectObjectClass* objectClass)
{
    if (!objectClass)
        ZtLua_throwProgramError(L, "No class description provided when pushing class.");
    void* key = const_cast<ZtDirectObjectClass*>(objectClass);
    // The table is keyed by the class's address, so two classes with the same name still get
    // separate objects.
    ZtLua_pushCachedTable(L, kernel::direct_objects::cacheName, &classObjectsKey);
    lua_pushlightuserdata(L, key);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *static_cast<const ZtDirectObjectClass**>(ZtDirectObject_checkPushAllocToLua(L, &classClass)) = objectClass;
        lua_pushlightuserdata(L, key);
        lua_pushvalue(L, -2);
        // The stack now holds cache, object, key, object, so the cache is at -4. The remove below
        // then leaves just the object.
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}
