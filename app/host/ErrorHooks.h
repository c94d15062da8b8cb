// The scripting kernel's error hooks: script errors and native exceptions at script boundaries, logged and reported.
#pragma once

#include <exception>

struct lua_State;

namespace pelisca {

// Installs both hooks; done before the universe opens.
void InstallErrorHooks();

// A script error about to become a native exception: notes it for RunGuarded, logs the script
// traceback and the native stack, gives the serious-error report and throws LuaException. A syntax
// error that a loader (loadstring, loadfile, load) gives back to the script as its result is not
// reported: the script tells of it.
[[noreturn]] void ScriptErrorThrowHook(lua_State* state, const char* message);

// A native exception caught at a script boundary (null for one that is not a std::exception): a
// LuaException is left alone, a WendleException only gives the serious-error report when it is to be
// shown; anything else is logged with the tracebacks and reported (running out of memory as such). An
// exception that a script's pcall or xpcall (or a loader) catches gives no serious-error report: the
// script tells of it.
void NativeExceptionCatchHook(lua_State* state, const std::exception* exception);

}
