// The kernel configuration: a tree of namespaces read from optional configuration scripts in the
// application and application-data folders, built once per universe by the embedded script
// "KrConfiguration". Hosts can replace the whole of it, or the folder lookups and native switches.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

// Each callback may be null; a set one replaces the default with the same state and arguments.
struct KrConfigurationCallbacks {
    int (*push)(lua_State* state);                // the whole of KrConfiguration_push
    lua_CFunction getAppDir;                      // default: "."
    lua_CFunction getAppDataDir;                  // default: nothing
    lua_CFunction areNativeSwitchesInited;        // default: nothing
    lua_CFunction setNativeSwitch;                // (name, value); default: does nothing
};

// Copies the record (null clears every callback); set before the first push.
ZT_API void KrConfiguration_setConfigurationCallbacks(const KrConfigurationCallbacks* callbacks);
// Pushes the universe's tree, building it on the first push; returns the number of values pushed.
ZT_API int KrConfiguration_push(lua_State* state);
