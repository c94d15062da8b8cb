// The debug-support module "debugSupport": code handed to an attached debugger, and the kernel's coverage results.
#include "qellua/Qellua.h"

namespace qellua {

namespace {

// Acts only while the universe has a debugger that captures code or has a capture hook.
int CaptureCode(lua_State* L)
{
    ZtLuaUniverse* universe = ZtLuaState_getUniverse(L);
    if (!universe || !ZtLuaUniverse_getDebugger(universe))
        return 0;
    const ZtCodeCaptureHook hook = ZtLua_getCodeCaptureHook(universe);
    if (!hook && !ZtLua_getCodeCapturing(universe))
        return 0;
    size_t length = 0;
    const char* code = luaL_checklstring(L, 1, &length);
    const char* name = luaL_checkstring(L, 2);
    if (hook)
        hook(L, code, length, name);
    return 0;
}

const luaL_Reg functions[] = {{"captureCode", CaptureCode}, {nullptr, nullptr}};

}

}

extern "C" int luaopen_qellua_debugSupport(lua_State* L)
{
    luaL_register(L, "debugSupport", qellua::functions);
    KrLuaCoverage_push(L);
    lua_setfield(L, -2, "coverageSupport");
    return 1;
}
