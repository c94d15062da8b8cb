// What the control half's script functions share: the binding of the tree object that is argument 1.
#pragma once

#include "panels/control/TreeBinding.h"

struct lua_State;

namespace panels::control {

// The binding of the live tree object at argument 1, made on first use; null once the object was released.
TreeBinding* bindingOf(lua_State* L);
// The binding it has, null when none was made or the object was released.
TreeBinding* existingBindingOf(lua_State* L);

// updateFindResults(text, callback): the rows of the bound control whose display names hold the text.
int updateFindResults(lua_State* L);

}
