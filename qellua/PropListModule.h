// The property-list module "PropList": script proxies of the core library's property lists.
#pragma once

#include "toolkit/qelcore/proplist/PropList.h"

#include "kernel/Tessivar.h"

namespace qellua::proplist {

// Pushes a proxy for a list owned elsewhere, valid while the owner keeps the list; returns 1.
int PushPropListProxy(lua_State* L, qelcore::proplist::PropList* list);
// Empties a proxy lent for one call: it and the sub-list proxies made through it then reach no list.
void ClearPropListProxy(lua_State* L, int index);
// The list of the proxy at index (the standard argument error for any other value); null for an emptied proxy.
qelcore::proplist::PropList* CheckPropListProxy(lua_State* L, int index);

}
