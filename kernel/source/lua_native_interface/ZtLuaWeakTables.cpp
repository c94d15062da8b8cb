// Weak tables and the mode metatables they share, cached in "mode metatable".
#include "kernel/source/lua_native_interface/ZtLuaWeakTables.h"

#include "kernel/source/lua_native_interface/ZtLuaCache.h"

namespace {

// Makes tables whose entries the garbage collector may drop, each under a metatable whose __mode
// is "kv", "k" or "v". These chars matter only by their addresses, which are the cache keys of the
// three metatables. A maker passes one of the push functions as a callback to the helper that
// creates or looks up the table, and the callback goes through pushModeMetatable.
char fullyWeakKey;
char weakKeysKey;
char weakValuesKey;

void pushModeMetatable(lua_State* L, const void* key, const char* mode)
{
    // Nonzero means the cache has just made the table, so __mode is written once and later calls
    // only push it.
    if (ZtLua_pushCachedTable(L, "mode metatable", key)) {
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
    }
}

void pushFullyWeakMetatable(lua_State* L)
{
    pushModeMetatable(L, &fullyWeakKey, "kv");
}

void pushWeakKeysMetatable(lua_State* L)
{
    pushModeMetatable(L, &weakKeysKey, "k");
}

void pushWeakValuesMetatable(lua_State* L)
{
    pushModeMetatable(L, &weakValuesKey, "v");
}

}

int ZtLua_makeFullyWeakTable(lua_State* L)
{
    return ZtLua_pushNewTableWithMetatable(L, pushFullyWeakMetatable);
}

int ZtLua_makeWeakKeyedTable(lua_State* L)
{
    return ZtLua_pushNewTableWithMetatable(L, pushWeakKeysMetatable);
}

int ZtLua_makeWeakValuedTable(lua_State* L)
{
    return ZtLua_pushNewTableWithMetatable(L, pushWeakValuesMetatable);
}

int ZtLua_makeWeakTable(lua_State* L, int weakKeys, int weakValues)
{
    if (weakKeys && weakValues)
        return ZtLua_makeFullyWeakTable(L);
    if (weakKeys)
        return ZtLua_makeWeakKeyedTable(L);
    if (weakValues)
        return ZtLua_makeWeakValuedTable(L);
    // A null callback stands for no metatable at all.
    return ZtLua_pushNewTableWithMetatable(L, nullptr);
}

int ZtLua_pushCachedWeakValuedTable(lua_State* L, const char* cacheName, const void* key)
{
    return ZtLua_pushCachedTableWithMetatable(L, cacheName, key, pushWeakValuesMetatable);
}

int ZtLua_pushCachedWeakKeyedTable(lua_State* L, const char* cacheName, const void* key)
{
    return ZtLua_pushCachedTableWithMetatable(L, cacheName, key, pushWeakKeysMetatable);
}

int ZtLua_pushCachedFullyWeakTable(lua_State* L, const char* cacheName, const void* key)
{
    return ZtLua_pushCachedTableWithMetatable(L, cacheName, key, pushFullyWeakMetatable);
}
