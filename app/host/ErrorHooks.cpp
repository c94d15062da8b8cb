// The kernel's throw and catch hooks of the program.
#include "app/host/ErrorHooks.h"

#include "app/host/ErrorManager.h"
#include "app/host/ErrorReports.h"
#include "app/host/LuaException.h"
#include "app/host/LuaTraceback.h"

#include "platform/consolelog/ConsoleLog.h"

#include "kernel/Tessivar.h"

#include <cstring>
#include <new>

namespace pelisca {

namespace {

void logTracebacks(lua_State* state, const char* heading)
{
    if (const std::optional<std::string> traceback = BuildLuaTraceback(state, heading, true))
        platform::WriteConsoleLogLine(*traceback);
    platform::WriteConsoleLogLine(platform::GetNativeStackText({}));
}

// The script function of that global name when it is a native one.
lua_CFunction globalNativeFunction(lua_State* state, const char* name)
{
    lua_pushstring(state, name);
    lua_rawget(state, LUA_GLOBALSINDEX);
    const lua_CFunction function = lua_tocfunction(state, -1);
    lua_pop(state, 1);
    return function;
}

// Whether the exception goes to a script's pcall or xpcall: the nearest native function above the one that raised it
// is one of them. Any other native function on the way may have made the protected call itself, which hands the
// error to native code.
bool caughtByScript(lua_State* state)
{
    if (!state || !lua_checkstack(state, 2))
        return false;
    const lua_CFunction pcall = globalNativeFunction(state, "pcall");
    const lua_CFunction xpcall = globalNativeFunction(state, "xpcall");
    lua_Debug level{};
    for (int depth = 1; lua_getstack(state, depth, &level); ++depth) {
        if (!lua_getinfo(state, "Sf", &level))
            return false;
        const lua_CFunction function = lua_tocfunction(state, -1);
        lua_pop(state, 1);
        if (std::strcmp(level.what, "C") == 0)
            return function && (function == pcall || function == xpcall);
    }
    return false;
}

}

void InstallErrorHooks()
{
    ZtExceptions_setThrowHook(ScriptErrorThrowHook);
    ZtExceptions_setCatchExceptionHook(NativeExceptionCatchHook);
}

void ScriptErrorThrowHook(lua_State* state, const char* message)
{
    NoteScriptErrorReported();
    logTracebacks(state, message);
    ShowSeriousErrorDialog();
    throw LuaException();
}

// A script that catches the exception tells the user what went wrong itself: only the log has it then, unless memory
// ran out.
void NativeExceptionCatchHook(lua_State* state, const std::exception* exception)
{
    if (dynamic_cast<const LuaException*>(exception))
        return;
    const bool serious = !caughtByScript(state);
    if (const auto* framework = dynamic_cast<const WendleException*>(exception)) {
        if (framework->ShouldShow() && serious)
            ShowSeriousErrorDialog();
        return;
    }
    logTracebacks(state, exception ? exception->what() : "Unknown Exception");
    if (dynamic_cast<const std::bad_alloc*>(exception))
        ShowOutOfMemoryDialog();
    else if (serious)
        ShowSeriousErrorDialog();
}

}
