// The library's entry points and the platform flags module.
#include "qellua/Qellua.h"

#include "qellua/EmbeddedCodeLoader.h"
#include "qellua/NumericModule.h"
#include "qellua/ScriptCalls.h"
#include "qellua/StringModule.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"

#include <string>

namespace qellua {

namespace {

// Fills the library's global table and opens further modules for scripts. InitLua creates that
// table before the numeric module, which stores itself in the table on top of the stack. The
// embedded-code loader takes two steps: its open function only returns the searcher, and
// InitEmbeddedCodeLoader runs a line of script that adds it to package.loaders.
const luaL_Reg noFunctions[] = {{nullptr, nullptr}};

// This build runs on neither Windows nor macOS: code asking "on Windows?" takes its other branch.
struct PlatformFlag {
    const char* name;
    lua_Integer value;
};
// The single flags share no bits, so 4 & 1 is 0, while -1 has every bit set and matches each of
// them.
const PlatformFlag platformFlags[] = {
    {"QEL_OS_Flag_WIN", 1},
    {"QEL_OS_Flag_MAC", 2},
    {"QEL_OS_Flag_THIS_ONE", 4},
    {"QEL_OS_Flag_ALL", -1},
};

const char* const installLoader = "table.insert(package.loaders, require 'qellua.EmbeddedCodeLoader')";

}

void InitLua(lua_State* L)
{
    WatchForClose(L);
    luaL_register(L, "qellua", noFunctions);
    numeric::OpenLuaNumeric(L);
    RegisterStringModule(L);
}

void InitEmbeddedCodeLoader(lua_State* L)
{
    const int top = lua_gettop(L);
    // A failed load and a failed run both leave one error value on top, so a single read serves
    // both.
    if (luaL_loadstring(L, installLoader) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        const char* message = lua_tostring(L, -1);
        qelcore::utility::WriteConsoleLogLine(std::string("The embedded-code loader was not installed: ") +
                                              (message ? message : "(no message)"));
    }
    lua_settop(L, top);
}

}

extern "C" int luaopen_qellua(lua_State* L)
{
    qellua::InitLua(L);
    return 1;
}

extern "C" int luaopen_qellua_EmbeddedCodeLoader(lua_State* L)
{
    lua_pushcfunction(L, qellua::LoadEmbeddedChunk);
    return 1;
}

extern "C" int luaopen_qellua_qelcore_qelTypes(lua_State* L)
{
    luaL_newmetatable(L, "qellua.core.qelTypes");
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, qellua::noFunctions);
    // This pushes the global table above the metatable, so the flags below go into "qelTypes" and
    // it is the one value returned.
    luaL_register(L, "qelTypes", qellua::noFunctions);
    for (const qellua::PlatformFlag& flag : qellua::platformFlags) {
        lua_pushinteger(L, flag.value);
        lua_setfield(L, -2, flag.name);
    }
    return 1;
}
