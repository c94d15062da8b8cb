// The invalidated-proxy metatable, cached in "invalidatedProxyMetatable".
#include "kernel/source/lua_native_interface/ZtLuaProxy.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"
#include "kernel/source/lua_native_interface/ZtLuaCache.h"
#include "kernel/source/lua_native_interface/ZtLuaStack.h"
#include "kernel/source/lua_native_interface/ZtLuaValues.h"

namespace {

// Only the address matters, as the cache key; the value is never used.
char invalidatedProxyKey;

// __index and __newindex: (object, key [, value])
int refuseAccess(lua_State* L)
{
    const int keyType = lua_type(L, 2);
    // Other key types would give a null string here, so they are shown as "< unknown >". A number
    // is converted to its text.
    const char* key = keyType == LUA_TSTRING || keyType == LUA_TNUMBER ? lua_tostring(L, 2) : "< unknown >";
    return ZtLua_errorText(L, "Attempted to access an invalidated native object proxy \"%s\" for key \"%s\"",
        "< unknown >", key);
}

}

// Only tables and full userdata have metatables of their own.
void ZtLua_invalidateProxyUserdata(lua_State* L, int index)
{
    // The index is made absolute first, because pushing the metatable would shift what a negative
    // index refers to.
    index = ZtLua_normalize(L, index);
    ZT_LUA_REQUIRE_AS(L, index != 0 && ZtLua_isIndexable(L, index), "ZtLua_isIndexable( L, index )");
    // The fields are filled in only when the table was just made; later proxies in the same
    // universe share the finished metatable.
    if (ZtLua_pushCachedTable(L, "invalidatedProxyMetatable", &invalidatedProxyKey)) {
        lua_pushcfunction(L, refuseAccess);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "__index");
        lua_setfield(L, -2, "__newindex");
    }
    lua_setmetatable(L, index);
}
