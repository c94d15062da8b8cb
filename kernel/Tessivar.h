// The scripting kernel's interface: the virtual machine's C interface and the kernel's own.
#pragma once

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "kernel/source/debugger/KrDebugger.h"
#include "kernel/source/dev_utils/KrLogger.h"
#include "kernel/source/dev_utils/KrLuaCoverage.h"
#include "kernel/source/dev_utils/ZtLuaDump.h"
#include "kernel/source/dev_utils/ZtLuaLog.h"
#include "kernel/source/dev_utils/ZtLuaTraceback.h"
#include "kernel/source/direct_objects/ZtDirectObject.h"
#include "kernel/source/lua_native_interface/KrConfiguration.h"
#include "kernel/source/lua_native_interface/KrHooks.h"
#include "kernel/source/lua_native_interface/KrKernelTable.h"
#include "kernel/source/lua_native_interface/ZtExceptions.h"
#include "kernel/source/lua_native_interface/ZtLuaCache.h"
#include "kernel/source/lua_native_interface/ZtLuaChunk.h"
#include "kernel/source/lua_native_interface/ZtLuaProxy.h"
#include "kernel/source/lua_native_interface/ZtLuaSend.h"
#include "kernel/source/lua_native_interface/ZtLuaStack.h"
#include "kernel/source/lua_native_interface/ZtLuaTable.h"
#include "kernel/source/lua_native_interface/ZtLuaUniverse.h"
#include "kernel/source/lua_native_interface/ZtLuaValues.h"
#include "kernel/source/lua_native_interface/ZtLuaWeakTables.h"
#include "kernel/source/lua_native_interface/ZtNamedIntegers.h"
#include "kernel/source/lua_native_interface/ZtSetupProcs.h"
#include "kernel/source/threading/ZtThreadUtils.h"
#include "kernel/source/transit/ZtTransitQueue.h"
