// Registry caches of tables, literal strings and native closures.
#include "kernel/source/lua_native_interface/ZtLuaCache.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/ZtLuaValues.h"

#include <lauxlib.h>

namespace {

// Pushes the cache table, making it when asked; false when it is absent and not made.
bool pushCache(lua_State* L, const char* cacheName, bool make)
{
    // The four slots cover this function and replaceCacheByEntry after it: the cache table, the
    // entry, its key and the copy of the entry being stored.
    luaL_checkstack(L, 4, "registry cache");
    if (!cacheName) {
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        return true;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, cacheName);
    if (!lua_isnil(L, -1))
        return true;
    lua_pop(L, 1);
    if (!make)
        return false;
    lua_newtable(L);
    // The assignment pops the copy, leaving the new table itself on top for the caller.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, cacheName);
    return true;
}

// Replaces the cache table on top by cache[key], made by the maker and stored when absent;
// true when it was made.
template <typename Make>
bool replaceCacheByEntry(lua_State* L, const void* key, Make make)
{
    // Keys are compared by address alone, and the raw access keeps metamethods out of the lookup.
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return false;
    }
    // The nil goes first, so that the maker's single new value lands directly above the cache
    // table.
    lua_pop(L, 1);
    make();
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_pushvalue(L, -2);
    // The stack is now cache, entry, key, copy, which puts the cache at -4. Storing pops the key
    // and the copy, and removing the cache leaves just the entry.
    lua_rawset(L, -4);
    lua_remove(L, -2);
    return true;
}

}

int ZtLua_pushCachedTable(lua_State* L, const char* cacheName, const void* key)
{
    return ZtLua_pushCachedTableWithMetatable(L, cacheName, key, nullptr);
}

int ZtLua_pushCachedTableWithMetatable(lua_State* L, const char* cacheName, const void* udRef, ZtMetatableMaker maker)
{
    ZT_LUA_REQUIRE(L, udRef != 0);
    pushCache(L, cacheName, true);
    // The maker runs only when the entry is absent. For a key already cached the table comes back
    // with whatever metatable it has, and the maker passed in is ignored.
    return replaceCacheByEntry(L, udRef, [&] { ZtLua_pushNewTableWithMetatable(L, maker); });
}

int ZtLua_pushOptCachedTable(lua_State* L, const char* cacheName, const void* udRef)
{
    ZT_LUA_REQUIRE(L, udRef != 0);
    // Looking up in a named cache that does not exist yet leaves the registry as it was.
    if (!pushCache(L, cacheName, false))
        return 0;
    lua_pushlightuserdata(L, const_cast<void*>(udRef));
    lua_rawget(L, -2);
    lua_remove(L, -2);
    return !ZtLua_popNil(L);
}

int ZtLua_pushNewTableWithMetatable(lua_State* L, ZtMetatableMaker maker)
{
    luaL_checkstack(L, 2, "new table");
    lua_newtable(L);
    if (maker) {
        maker(L);
        lua_setmetatable(L, -2);
    }
    return 1;
}

int ZtLua_pushCachedLiteral_imp(lua_State* L, const char* text, size_t length)
{
    if (!text) {
        luaL_checkstack(L, 1, "cached literal");
        lua_pushnil(L);
        return 1;
    }
    pushCache(L, nullptr, true);
    // The length is not part of the key: a later call with the same address gets the string made
    // first, so the text there must be constant and stay in place.
    replaceCacheByEntry(L, text, [&] { lua_pushlstring(L, text, length); });
    return 1;
}

int ZtLua_pushCClosure(lua_State* L, lua_CFunction func, int values)
{
    // Upvalues without a function to hold them are refused, so the nil result below never leaves
    // stray values under it.
    ZT_LUA_REQUIRE(L, func || !values);
    ZT_LUA_REQUIRE(L, 0 <= values);
    if (!func) {
        luaL_checkstack(L, 1, "closure");
        lua_pushnil(L);
    } else {
        lua_pushcclosure(L, func, values);
    }
    return 1;
}

int ZtLua_pushCFunctionWithUDRef(lua_State* L, lua_CFunction func, const void* key)
{
    ZT_LUA_REQUIRE(L, func);
    if (!key) {
        luaL_checkstack(L, 1, "function");
        lua_pushcfunction(L, func);
        return 1;
    }
    pushCache(L, nullptr, true);
    // The first function stored under a key is the one returned from then on. Literals share the
    // registry with these entries, so a key must not also be the address of a cached literal.
    replaceCacheByEntry(L, key, [&] { lua_pushcfunction(L, func); });
    return 1;
}
