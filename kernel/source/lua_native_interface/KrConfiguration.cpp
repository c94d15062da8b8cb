// Building the configuration tree with the embedded script, and the native functions it is given.
#include "kernel/source/lua_native_interface/KrConfiguration.h"

#include "kernel/source/lua_native_interface/KernelResources.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"

#include <lauxlib.h>

#include <climits>
#include <string>

namespace {

// Builds the configuration tree by running the embedded script with a table of native functions,
// then keeps the result in the registry for later pushes. The callbacks are one process-wide copy,
// shared by all universes. The native functions read that copy each time they are called, so a
// changed folder or switch callback also reaches function tables made earlier.
KrConfigurationCallbacks sCallbacks{};

// The callback's results, or the default's.
int callbackOr(lua_CFunction callback, lua_State* L, int (*fallback)(lua_State*))
{
    return callback ? callback(L) : fallback(L);
}

int getAppDir(lua_State* L)
{
    return callbackOr(sCallbacks.getAppDir, L, [](lua_State* state) {
        lua_pushstring(state, ".");
        return 1;
    });
}

int nothing(lua_State*)
{
    return 0;
}

int getAppDataDir(lua_State* L)
{
    return callbackOr(sCallbacks.getAppDataDir, L, nothing);
}

int areNativeSwitchesInited(lua_State* L)
{
    return callbackOr(sCallbacks.areNativeSwitchesInited, L, nothing);
}

int setNativeSwitch(lua_State* L)
{
    return callbackOr(sCallbacks.setNativeSwitch, L, nothing);
}

// child(folder, file name): joined by one "/" unless the folder is empty or ends in a separator;
// nil when the path would be too long.
int child(lua_State* L)
{
    std::string path = luaL_optstring(L, 1, "");
    const std::string name = luaL_optstring(L, 2, "");
    // "conf" and "a.lua" give "conf/a.lua", "conf/" and "a.lua" give the same, and an empty folder
    // gives just "a.lua".
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += name;
    // PATH_MAX includes the terminating zero, so a path of exactly that length is already too
    // long.
    if (path.size() >= PATH_MAX) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

void pushNativeFunctions(lua_State* L)
{
    static const luaL_Reg functions[] = {
        {"areNativeSwitchesInited", areNativeSwitchesInited},
        {"setNativeSwitch", setNativeSwitch},
        {"child", child},
        {"getAppDir", getAppDir},
        {"getAppDataDir", getAppDataDir},
        {nullptr, nullptr},
    };
    lua_createtable(L, 0, 5);
    luaL_register(L, nullptr, functions);
}

}

void KrConfiguration_setConfigurationCallbacks(const KrConfigurationCallbacks* callbacks)
{
    sCallbacks = callbacks ? *callbacks : KrConfigurationCallbacks{};
}

int KrConfiguration_push(lua_State* L)
{
    // A host's replacement comes before the registry lookup, so its result is neither cached nor
    // taken from the cache here.
    if (sCallbacks.push)
        return sCallbacks.push(L);
    luaL_checkstack(L, 5, "KrConfiguration");
    lua_getfield(L, LUA_REGISTRYINDEX, "KrConfiguration");
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    const kernel::KernelResource* script = kernel::findKernelResource("KrConfiguration");
    ZT_REQUIRE(script);
    // On failure the loader leaves its message on top of the stack, which is the value lua_error
    // raises.
    if (luaL_loadbuffer(L, script->data, script->size, "KrConfiguration.lua") != 0)
        lua_error(L);
    pushNativeFunctions(L);
    lua_call(L, 1, 1);
    // Storing the field pops one value, so the copy goes to the registry and the original remains
    // as the result. An error in the script leaves the field unset, and the next push builds
    // again.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, "KrConfiguration");
    return 1;
}
