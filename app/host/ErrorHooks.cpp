// The kernel's throw and catch hooks of the program.
#include "app/host/ErrorHooks.h"

#include "app/host/ErrorManager.h"
#include "app/host/ErrorReports.h"
#include "app/host/LuaException.h"
#include "app/host/LuaTraceback.h"

#include "platform/consolelog/ConsoleLog.h"

#include "kernel/Tessivar.h"

#include <new>

namespace pelisca {

namespace {

void logTracebacks(lua_State* state, const char* heading)
{
    if (const std::optional<std::string> traceback = BuildLuaTraceback(state, heading, true))
        platform::WriteConsoleLogLine(*traceback);
    platform::WriteConsoleLogLine(platform::GetNativeStackText({}));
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

void NativeExceptionCatchHook(lua_State* state, const std::exception* exception)
{
    if (dynamic_cast<const LuaException*>(exception))
        return;
    if (const auto* framework = dynamic_cast<const WendleException*>(exception)) {
        if (framework->ShouldShow())
            ShowSeriousErrorDialog();
        return;
    }
    logTracebacks(state, exception ? exception->what() : "Unknown Exception");
    if (dynamic_cast<const std::bad_alloc*>(exception))
        ShowOutOfMemoryDialog();
    else
        ShowSeriousErrorDialog();
}

}
