// One-pointer proxies that own one counted reference to a drawing resource (pens, shaders, paths); null once
// released.
#pragma once

#include "toolkit/qelcore/utility/RefCountedObject.h"

#include "kernel/Tessivar.h"

namespace qellua::vellam {

using qelcore::utility::RefCountedObject;

// Pushes a new proxy of the metatable (made by ensure) and returns its block, still empty.
RefCountedObject** NewResourceProxy(lua_State* L, void (*ensure)(lua_State*));
// Stores the resource in the block, taking a reference; a null resource leaves the proxy dead.
void AdoptResource(RefCountedObject** block, RefCountedObject* resource);
// The block of the proxy at index; the standard argument error for any other value.
RefCountedObject** CheckResourceBlock(lua_State* L, int index, const char* metatable);
// Drops the proxy's reference once: the resource's __gc and Release.
void ReleaseResource(RefCountedObject** block);

// The held resource (null when dead) of the proxy at index.
template <class Resource>
Resource* CheckResource(lua_State* L, int index, const char* metatable)
{
    return static_cast<Resource*>(*CheckResourceBlock(L, index, metatable));
}

}
