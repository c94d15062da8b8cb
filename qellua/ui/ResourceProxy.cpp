// Resource proxies: their block, check and release.
#include "qellua/ui/ResourceProxy.h"

namespace qellua::vellam {

// Looks after the one counted reference in a proxy's userdata: NewResourceProxy makes the block,
// AdoptResource fills it and ReleaseResource empties it. AdoptResource expects an empty block,
// since it overwrites the pointer without releasing it.
RefCountedObject** NewResourceProxy(lua_State* L, void (*ensure)(lua_State*))
{
    auto** block = static_cast<RefCountedObject**>(lua_newuserdata(L, sizeof(RefCountedObject*)));
    *block = nullptr;
    // The block is already null when the metatable brings in __gc.
    ensure(L);
    lua_setmetatable(L, -2);
    return block;
}

void AdoptResource(RefCountedObject** block, RefCountedObject* resource)
{
    if (resource)
        resource->AddRef();
    *block = resource;
}

RefCountedObject** CheckResourceBlock(lua_State* L, int index, const char* metatable)
{
    return static_cast<RefCountedObject**>(luaL_checkudata(L, index, metatable));
}

void ReleaseResource(RefCountedObject** block)
{
    // Emptied before Release, so whatever that call sets off finds the proxy dead.
    RefCountedObject* resource = *block;
    *block = nullptr;
    if (resource)
        resource->Release();
}

}
