// The metatable of a class, built once per universe: class marks, metamethods, the methods table
// and the field accessors, each native function behind a wrapper that checks its object.
#include "kernel/source/direct_objects/DirectObjectInternals.h"

#include "kernel/source/lua_native_interface/UserdataTags.h"
#include "kernel/source/lua_native_interface/ZtLuaCache.h"

#include <lauxlib.h>

#include <cstring>

namespace kernel::direct_objects {

namespace {

char metatablesKey;
char wrappersKey;
char collectKey;

const char* const metamethodNames[] = {"__call", "__eq", "__lt", "__le", "__add", "__sub", "__mul", "__div", "__mod",
    "__pow", "__unm", "__concat", "__tostring", "__len", "__index", "__newindex", "__gc"};

bool isMetamethod(const char* name)
{
    for (const char* metamethod : metamethodNames)
        if (std::strcmp(name, metamethod) == 0)
            return true;
    return false;
}

// The class's ancestors first, the class itself last.
template <typename Visit>
void forEachAncestorFirst(const ZtDirectObjectClass* objectClass, Visit visit)
{
    if (!objectClass)
        return;
    forEachAncestorFirst(objectClass->superclass, visit);
    visit(objectClass);
}

bool chainHasFields(const ZtDirectObjectClass* objectClass)
{
    for (; objectClass; objectClass = objectClass->superclass)
        if (objectClass->fields && objectClass->fields->name)
            return true;
    return false;
}

void* lightKey(const void* address)
{
    return const_cast<void*>(address);
}

// Upvalues: the class that lists the function and the function's slot in its description.
int callWrapped(lua_State* L)
{
    const auto* objectClass = static_cast<const ZtDirectObjectClass*>(lua_touserdata(L, lua_upvalueindex(1)));
    const auto* slot = static_cast<const ZtDirectObjectFunction*>(lua_touserdata(L, lua_upvalueindex(2)));
    void* instance = ZtDirectObject_checkFromLua(L, 1, objectClass);
    return (*slot)(instance, L);
}

// The wrapper of a method, getter or setter slot, made once per universe.
void pushWrapper(lua_State* L, const ZtDirectObjectClass* objectClass, const ZtDirectObjectFunction* slot)
{
    ZtLua_pushCachedTable(L, cacheName, &wrappersKey);
    lua_pushlightuserdata(L, lightKey(slot));
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushlightuserdata(L, lightKey(objectClass));
        lua_pushlightuserdata(L, lightKey(slot));
        lua_pushcclosure(L, callWrapped, 2);
        lua_pushlightuserdata(L, lightKey(slot));
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

// Metamethods go to the metatable, other methods to the methods table; the class's own come last,
// so they replace their ancestors'. "__gc" is the collection closure's to call.
void addMethods(lua_State* L, const ZtDirectObjectClass* objectClass, int metatable, int methods)
{
    forEachAncestorFirst(objectClass, [&](const ZtDirectObjectClass* listing) {
        for (const ZtDirectObjectMethod* method = listing->methods; method && method->name; ++method) {
            const bool meta = isMetamethod(method->name);
            if (meta && std::strcmp(method->name, "__gc") == 0)
                continue;
            pushWrapper(L, listing, &method->function);
            lua_setfield(L, meta ? metatable : methods, method->name);
        }
    });
}

// Field name -> wrapper of the getter (or setter), or false when the field has none.
void pushAccessorTable(lua_State* L, const ZtDirectObjectClass* objectClass, bool getters)
{
    lua_newtable(L);
    forEachAncestorFirst(objectClass, [&](const ZtDirectObjectClass* listing) {
        for (const ZtDirectObjectField* field = listing->fields; field && field->name; ++field) {
            const ZtDirectObjectFunction* slot = getters ? &field->getter : &field->setter;
            if (*slot)
                pushWrapper(L, listing, slot);
            else
                lua_pushboolean(L, 0);
            lua_setfield(L, -2, field->name);
        }
    });
}

int refuseKey(lua_State* L, const char* named, const char* typed)
{
    const char* type = lua_tostring(L, lua_upvalueindex(4));
    if (lua_type(L, 2) == LUA_TSTRING)
        return luaL_error(L, named, lua_tostring(L, 2), type);
    return luaL_error(L, typed, luaL_typename(L, 2), type);
}

// The customiser's own handler at the upvalue: a function is called, a table indexed.
int indexFallback(lua_State* L, int fallback)
{
    if (lua_isfunction(L, fallback)) {
        lua_pushvalue(L, fallback);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        return 1;
    }
    if (lua_isnil(L, fallback))
        return refuseKey(L, "Unable to fetch property '%s' from object of type '%s'",
            "Unable to fetch property keyed by value of type '%s' from object of type '%s'");
    lua_pushvalue(L, 2);
    lua_gettable(L, fallback);
    return 1;
}

// Pushes methods[key]; false (nothing pushed) when it is nil.
bool pushMethod(lua_State* L, int methods)
{
    lua_pushvalue(L, 2);
    lua_gettable(L, methods);
    if (!lua_isnil(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// __index(object, key) with upvalues getters, methods, fallback, class name.
int indexWithFields(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        return 1;
    }
    if (lua_type(L, -1) == LUA_TBOOLEAN)
        return luaL_error(L, "Attempt to read from field '%s' of class '%s'. This field does not support reading.",
            lua_tostring(L, 2), lua_tostring(L, lua_upvalueindex(4)));
    lua_pop(L, 1);
    if (pushMethod(L, lua_upvalueindex(2)))
        return 1;
    return indexFallback(L, lua_upvalueindex(3));
}

// __newindex(object, key, value) with upvalues setters, unused, fallback, class name.
int newindexWithFields(lua_State* L)
{
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_type(L, -1) == LUA_TBOOLEAN)
        return luaL_error(L, "Attempt to write to field '%s' of class '%s'. This field does not support writing.",
            lua_tostring(L, 2), lua_tostring(L, lua_upvalueindex(4)));
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        const int fallback = lua_upvalueindex(3);
        if (lua_istable(L, fallback)) {
            lua_settable(L, fallback);
            return 0;
        }
        if (!lua_isfunction(L, fallback))
            return refuseKey(L, "Unable to set property '%s' on object of type '%s'",
                "Unable to set property keyed by value of type '%s' on object of type '%s'");
        lua_pushvalue(L, fallback);
    }
    lua_insert(L, 1);
    lua_call(L, 3, 0);
    return 0;
}

// __index(object, key) with upvalues unused, methods, the customiser's handler.
int indexMethodsFirst(lua_State* L)
{
    lua_settop(L, 2);
    if (pushMethod(L, lua_upvalueindex(2)))
        return 1;
    return indexFallback(L, lua_upvalueindex(3));
}

// Replaces metatable[name] by a closure over the two values pushed by pushFirstTwo, the
// customiser's handler (the field's current value) and the class name.
template <typename PushFirstTwo>
void installHandler(lua_State* L, const ZtDirectObjectClass* objectClass, int metatable, const char* name,
    lua_CFunction handler, PushFirstTwo pushFirstTwo)
{
    pushFirstTwo();
    lua_getfield(L, metatable, name);
    lua_pushstring(L, nameOf(objectClass));
    lua_pushcclosure(L, handler, 4);
    lua_setfield(L, metatable, name);
}

void installFieldAccess(lua_State* L, const ZtDirectObjectClass* objectClass, int metatable, int methods)
{
    installHandler(L, objectClass, metatable, "__index", indexWithFields, [&] {
        pushAccessorTable(L, objectClass, true);
        lua_pushvalue(L, methods);
    });
    installHandler(L, objectClass, metatable, "__newindex", newindexWithFields, [&] {
        pushAccessorTable(L, objectClass, false);
        lua_pushnil(L);
    });
}

void installMethodIndex(lua_State* L, const ZtDirectObjectClass* objectClass, int metatable, int methods)
{
    lua_getfield(L, metatable, "__index");
    const bool customised = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!customised) {
        lua_pushvalue(L, methods);
        lua_setfield(L, metatable, "__index");
        return;
    }
    installHandler(L, objectClass, metatable, "__index", indexMethodsFirst, [&] {
        lua_pushnil(L);
        lua_pushvalue(L, methods);
    });
}

void setMark(lua_State* L, int metatable, const void* key)
{
    lua_pushlightuserdata(L, lightKey(key));
    lua_pushboolean(L, 1);
    lua_rawset(L, metatable);
}

void setPrivate(lua_State* L, int metatable, const void* key)
{
    lua_pushlightuserdata(L, lightKey(key));
    lua_insert(L, -2);
    lua_rawset(L, metatable);
}

void pushNewMetatable(lua_State* L, const ZtDirectObjectClass* objectClass)
{
    luaL_checkstack(L, 12, "No space in stack for building metatable");
    lua_newtable(L);
    const int metatable = lua_gettop(L);
    lua_pushstring(L, "< private metatable >");
    lua_setfield(L, metatable, "__metatable");
    for (const ZtDirectObjectClass* marked = objectClass; marked; marked = marked->superclass)
        setMark(L, metatable, marked);
    lua_pushlightuserdata(L, lightKey(objectClass));
    setPrivate(L, metatable, &exactClassKey);
    setMark(L, metatable, &stubGcClass);
    lua_pushstring(L, nameOf(objectClass));
    setPrivate(L, metatable, &classNameKey);
    ZtLua_pushCFunctionWithUDRef(L, collectObject, &collectKey);
    lua_setfield(L, metatable, "__gc");

    lua_newtable(L);
    const int methods = lua_gettop(L);
    addMethods(L, objectClass, metatable, methods);
    if (objectClass->customizeMetatable)
        objectClass->customizeMetatable(L, metatable, methods);
    lua_settop(L, methods);
    lua_pushvalue(L, methods);
    lua_setfield(L, metatable, "__hasmethods");
    if (chainHasFields(objectClass))
        installFieldAccess(L, objectClass, metatable, methods);
    else
        installMethodIndex(L, objectClass, metatable, methods);
    lua_settop(L, metatable);
}

}

void pushMetatable(lua_State* L, const ZtDirectObjectClass* objectClass)
{
    ZtLua_pushCachedTable(L, cacheName, &metatablesKey);
    lua_pushlightuserdata(L, lightKey(objectClass));
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        pushNewMetatable(L, objectClass);
        lua_pushlightuserdata(L, lightKey(objectClass));
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

// Instances are userdata of the instance size and the class's address, with the direct-object tag
// behind them: the class is read from the instance itself, never from a metatable a script may
// have moved onto another userdata.
void* newInstanceUserdata(lua_State* L, const ZtDirectObjectClass* objectClass)
{
    const size_t size = instanceSizeOf(objectClass);
    auto* instance = static_cast<unsigned char*>(newTaggedUserdata(L, size + sizeof objectClass, directObjectTag));
    std::memcpy(instance + size, &objectClass, sizeof objectClass);
    return instance;
}

const ZtDirectObjectClass* classOf(lua_State* L, int index)
{
    const ZtDirectObjectClass* objectClass = nullptr;
    if (!hasUserdataTag(L, index, directObjectTag))
        return nullptr;
    const size_t length = lua_objlen(L, index);  // a userdata now: its length, nothing converted
    if (length < taggedTrailerSize + sizeof objectClass)
        return nullptr;
    const auto* instance = static_cast<const unsigned char*>(lua_touserdata(L, index));
    const size_t recorded = length - taggedTrailerSize - sizeof objectClass;
    std::memcpy(&objectClass, instance + recorded, sizeof objectClass);
    return objectClass;
}

}
