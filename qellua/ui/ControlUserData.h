// Control userdata: a one-pointer block owning its wrapper, with the registry metatable of the wrapper's class.
#pragma once

#include "qellua/ui/WrapperClasses.h"

namespace qellua::ui {

// Whether the value at index is a control userdata: a userdata whose metatable holds a function under
// "ControlWrapperIdentifier". Raises "Bad user data" otherwise.
bool IsControlUserData(lua_State* L, int index);
// The wrapper of the control userdata at index (null once the userdata holds none); "Bad user data" when the
// value is none.
LuaControlWrapperBase* GetControlUserData(lua_State* L, int index);

// The wrapper of the control userdata at index; null for any other value, or once the userdata holds none.
LuaControlWrapperBase* FindControlUserData(lua_State* L, int index);

// Pushes the class's registry metatable, creating it with its methods when this universe has none yet, so that
// native code may push controls before any script required the controls module.
void EnsureWrapperMetatable(lua_State* L, WrapperClass id);

// Pushes a new control userdata holding a new wrapper of the class for the node and returns the wrapper.
LuaControlWrapperBase* PushWrapper(lua_State* L, WrapperClass id, const qelui::ui::UI_NodeP& node);

template <typename Wrapper>
Wrapper* PushWrapper(lua_State* L, const qelui::ui::UI_NodeP& node)
{
    return static_cast<Wrapper*>(PushWrapper(L, Wrapper::kClass, node));
}

}
