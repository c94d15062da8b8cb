// The scripting kernel's interface: the virtual machine's C interface and the kernel's own.
#pragma once

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "kernel/source/dev_utils/ZtLuaDump.h"
#include "kernel/source/dev_utils/ZtLuaLog.h"
#include "kernel/source/dev_utils/ZtLuaTraceback.h"
#include "kernel/source/lua_native_interface/KrHooks.h"
#include "kernel/source/lua_native_interface/ZtExceptions.h"
#include "kernel/source/lua_native_interface/ZtLuaUniverse.h"
#include "kernel/source/lua_native_interface/ZtSetupProcs.h"
#include "kernel/source/threading/ZtThreadUtils.h"
