// Script loggers: named tables of level methods that print "NAME[ LEVEL ] : MESSAGE" from the
// level configured for the name upward.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

// logger(name): the level is the configuration's loggers[name].logLevel, "warn" when it is absent
// or not one of trace, debug, info, warn, error and fatal.
ZT_API int KrLogger_new_L(lua_State* state);
