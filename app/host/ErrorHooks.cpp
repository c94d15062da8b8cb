// The kernel's throw and catch hooks of the program.
#include "app/host/ErrorHooks.h"

#include "app/host/ErrorManager.h"
#include "app/host/ErrorReports.h"
#include "app/host/LuaException.h"
#include "app/host/LuaTraceback.h"

#include "platform/consolelog/ConsoleLog.h"

#include "kernel/Tessivar.h"
#include "kernel/source/lua_native_interface/CatchingCall.h"

#include <initializer_list>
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

// Whether the protected call that catches an error raised now was made by one of the base functions of those names,
// which hand it to the script as a value.
bool caughtBy(lua_State* state, std::initializer_list<const char*> names)
{
    const int level = state ? ZtExceptions_catchingCallerLevel(state) : -1;
    lua_Debug caller{};
    if (level < 0 || !lua_checkstack(state, 2) || !lua_getstack(state, level, &caller) ||
        !lua_getinfo(state, "f", &caller))
        return false;
    const lua_CFunction function = lua_tocfunction(state, -1);
    lua_pop(state, 1);
    for (const char* name : names)
        if (function && function == globalNativeFunction(state, name))
            return true;
    return false;
}

// A syntax error of a chunk being loaded comes back as the loader's result.
bool givenToTheScriptAsAValue(lua_State* state) { return caughtBy(state, {"loadstring", "loadfile", "load"}); }

// A native exception a script's pcall or xpcall catches, or a loader's parsing gives back as its result.
bool caughtByTheScript(lua_State* state)
{
    return caughtBy(state, {"pcall", "xpcall", "loadstring", "loadfile", "load"});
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
    if (!givenToTheScriptAsAValue(state))
        ShowSeriousErrorDialog();
    throw LuaException();
}

// A script that catches the exception tells the user what went wrong itself: only the log has it then, unless memory
// ran out.
void NativeExceptionCatchHook(lua_State* state, const std::exception* exception)
{
    if (dynamic_cast<const LuaException*>(exception))
        return;
    const bool serious = !caughtByTheScript(state);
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
