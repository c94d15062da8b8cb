// The module "qellua.InputCapture": input captures made by scripts, held by proxies of one counted reference.
#pragma once

#include "qellua/ui/LuaInputCapture.h"

#include <boost/intrusive_ptr.hpp>

namespace qellua::ui {

using LuaInputCaptureP = boost::intrusive_ptr<LuaInputCapture>;

// The proxy's reference at index (empty once released); the standard argument error for any other value.
LuaInputCaptureP* CheckInputCaptureProxy(lua_State* L, int index);
// Makes the metatable "qellua.InputCapture" and the global module table "InputCapture"; returns the table.
int luaopen_qelluaInputCapture(lua_State* L);

}
