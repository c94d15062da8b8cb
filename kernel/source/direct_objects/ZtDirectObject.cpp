// Direct object instances: allocation, class checks, packing, unpacking and copies between states.
#include "kernel/source/direct_objects/DirectObjectInternals.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/ZtLuaValues.h"

#include <lauxlib.h>

#include <cstring>

using namespace kernel::direct_objects;

void* ZtDirectObject_checkPushAllocToLua(lua_State* L, const ZtDirectObjectClass* objectClass)
{
    ZT_LUA_REQUIRE(L, objectClass);
    luaL_checkstack(L, 4, "direct object");
    void* instance = newInstanceUserdata(L, objectClass);
    // The metatable carries the collection closure that lowers the count again, so it is attached
    // before the instance is counted.
    pushMetatable(L, objectClass);
    lua_setmetatable(L, -2);
    countAllocation(L, objectClass);
    return instance;
}

void* ZtDirectObject_fromLua(lua_State* L, int index, const ZtDirectObjectClass* objectClass)
{
    const ZtDirectObjectClass* exactClass = classOf(L, index);
    // The class comes from the instance itself, and a subclass instance is accepted. A null class
    // gives null.
    return exactClass && ZtDirectObject_classHasSuperclass(exactClass, objectClass) ? lua_touserdata(L, index) : nullptr;
}

void* ZtDirectObject_checkFromLua(lua_State* L, int index, const ZtDirectObjectClass* objectClass)
{
    ZT_LUA_REQUIRE(L, objectClass);
    void* instance = ZtDirectObject_fromLua(L, index, objectClass);
    if (!instance)
        ZtLua_errorText(L, "Expected object of class %s at index %d, got value of type %s.", nameOf(objectClass), index,
            ZtLua_typename(L, index));
    return instance;
}

void* ZtDirectObject_optFromLua(lua_State* L, int index, const ZtDirectObjectClass* objectClass, void* defaultValue)
{
    // Only nil or an absent argument selects the default; a value of another type still goes
    // through the check and its error.
    return lua_isnoneornil(L, index) ? defaultValue : ZtDirectObject_checkFromLua(L, index, objectClass);
}

size_t ZtDirectObject_pack(const ZtDirectObjectClass* objectClass, void* instance, void* destination, int moveSemantics)
{
    const auto copy = copyFunctionOf(objectClass);
    // Zero tells the caller that instances of this class cannot be packed.
    if (!copy)
        return 0;
    const size_t size = instanceSizeOf(objectClass);
    // The packed form is the class pointer followed by the instance bytes. A null destination only
    // measures: with 8-byte pointers, a 24-byte instance needs 32 bytes. The caller can thus ask
    // for the size first and pack in a second call.
    if (destination) {
        auto* bytes = static_cast<unsigned char*>(destination);
        std::memcpy(bytes, &objectClass, sizeof objectClass);
        // The copy function gets zero-filled memory, just as it does when it copies into a newly
        // allocated instance.
        std::memset(bytes + sizeof objectClass, 0, size);
        copy(bytes + sizeof objectClass, instance, size, moveSemantics);
    }
    return size + sizeof objectClass;
}

size_t ZtDirectObject_packFromLua(lua_State* L, int index, void* destination, int moveSemantics)
{
    const ZtDirectObjectClass* objectClass = classOf(L, index);
    return objectClass ? ZtDirectObject_pack(objectClass, lua_touserdata(L, index), destination, moveSemantics) : 0;
}

// The new instance takes what the packed one holds; whatever is left there is released.
size_t ZtDirectObject_unpack(void* packed, lua_State* L)
{
    const ZtDirectObjectClass* objectClass = nullptr;
    // The packed data holds the class's address, not its name, so it has meaning only within the
    // same process.
    std::memcpy(&objectClass, packed, sizeof objectClass);
    void* instance = static_cast<unsigned char*>(packed) + sizeof objectClass;
    const size_t size = instanceSizeOf(objectClass);
    // With a null state no object is made: the packed instance is merely released and its size
    // returned.
    if (L) {
        void* fresh = ZtDirectObject_checkPushAllocToLua(L, objectClass);
        if (const auto copy = copyFunctionOf(objectClass))
            copy(fresh, instance, size, 1);
    }
    if (ZtDirectObjectFunction collect = findMethod(objectClass, "__gc"))
        collect(instance, nullptr);
    return size + sizeof objectClass;
}

int ZtDirectObject_copyFromLuaStateToLuaState(lua_State* source, int index, lua_State* destination, int moveSemantics)
{
    const ZtDirectObjectClass* objectClass = classOf(source, index);
    const auto copy = objectClass ? copyFunctionOf(objectClass) : nullptr;
    // This is decided before anything is pushed, so a result of 0 leaves the destination's stack
    // as it was.
    if (!copy)
        return 0;
    // The address is taken before the push, because a negative index would point elsewhere
    // afterwards if both states were the same.
    void* original = lua_touserdata(source, index);
    void* fresh = ZtDirectObject_checkPushAllocToLua(destination, objectClass);
    copy(fresh, original, instanceSizeOf(objectClass), moveSemantics);
    return 1;
}

// The move flag is ignored and the source keeps its bytes, so this suits instances that own no
// resources. The two blocks must not overlap.
void ZtDirectObject_memcpy(void* destination, const void* source, size_t size, int)
{
    std::memcpy(destination, source, size);
}
