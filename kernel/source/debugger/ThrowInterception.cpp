// The debugger's exception handlers.
#include "kernel/source/debugger/ThrowInterception.h"

#include "kernel/source/ThreadFlag.h"
#include "kernel/source/debugger/DebuggerConfiguration.h"
#include "kernel/source/debugger/DebuggerObject.h"
#include "kernel/source/debugger/DebuggerSwitches.h"
#include "kernel/source/debugger/Halting.h"
#include "kernel/source/dev_utils/ZtLuaTraceback.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kernel::debugger {

namespace {

// Stands in front of a universe's exception handlers so that a thrown error can be logged and its
// thread halted before the earlier handler gets it. wrapExceptionHandlers saves the earlier set in
// the attachment and installs this one with the attachment as its data, so the attachment must
// live as long as the set is installed. throwHandler intercepts, restores the stack and passes the
// error on.
constexpr size_t longestMessage = 4096;
const char* const cancelMark = "<ZtErrorID>canceled</ZtErrorID>";

// Errors raised while an error is intercepted (inside tostring, string.find) pass untouched.
thread_local bool tIntercepting = false;

std::string errorValueText(lua_State* L)
{
    const int top = lua_gettop(L);
    std::string text;
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, top);
    // A protected call, so a failing __tostring or a missing global gives an empty text instead of
    // a second error.
    if (lua_pcall(L, 1, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        text.assign(bytes, std::min(length, longestMessage));
    }
    lua_settop(L, top);
    return text;
}

std::string thrownMessage(lua_State* L, int status)
{
    switch (status) {
    case LUA_ERRRUN:
        return errorValueText(L);
    case LUA_ERRMEM:
        return "LUA_ERRMEM";
    case LUA_ERRERR:
        return "LUA_ERRERR";
    default:
        return "unknown exception";
    }
}

bool logged(lua_State* L, const std::string& message)
{
    if (!printLogOnThrow(L))
        return false;
    return message.find(cancelMark) == std::string::npos
        || configurationString(L, "ZtErrors", "includeTracebackForCancels") == "true";
}

void intercept(lua_State* L, int status)
{
    const std::string message = thrownMessage(L, status);
    // Logging and halting are decided separately: a cancel kept out of the log can still halt the
    // thread.
    if (logged(L, message))
        ZtLua_dumpTracebackVerbose(L, message.c_str());
    if (breakOnThrow(L) && !breakSuppressed(L, message))
        haltState(L, message.c_str());
}

[[noreturn]] void throwHandler(void* data, lua_State* L, int status)
{
    auto* attachment = static_cast<DebuggedUniverse*>(data);
    const bool interceptable = status != LUA_ERRSYNTAX && status != LUA_ERRMEM && !attachment->detached
        && L != attachment->loop && !tIntercepting && lua_checkstack(L, 8);
    if (interceptable) {
        ThreadFlagScope intercepting(tIntercepting);
        const int top = lua_gettop(L);
        // A failure while logging or halting must not replace the error being thrown, and the
        // settop below puts the error value back on top for the earlier handler.
        try {
            intercept(L, status);
        } catch (...) {
        }
        lua_settop(L, top);
    }
    const ZtExceptionHandlers& previous = attachment->previousHandlers;
    if (!previous.throwHandler) {
        std::fputs("Exiting.\n", stderr);
        std::exit(-1);
    }
    previous.throwHandler(previous.data, L, status);
    // The earlier handler is expected not to return; if it does, this throw keeps the [[noreturn]]
    // promise and carries the same status.
    throw ZtLuaException("An exception handler returned.", status);
}

void panicHandler(void* data, lua_State* L)
{
    const ZtExceptionHandlers& previous = static_cast<DebuggedUniverse*>(data)->previousHandlers;
    if (previous.panicHandler)
        previous.panicHandler(previous.data, L);
}

}

// Wrap an attachment once until it is restored: a second call would save throwHandler as its own
// predecessor, and passing an error on would recurse.
void wrapExceptionHandlers(ZtLuaUniverse* universe, DebuggedUniverse* attachment)
{
    attachment->previousHandlers = universe->exceptionHandlers;
    universe->exceptionHandlers = {throwHandler, panicHandler, attachment};
}

void restoreExceptionHandlers(ZtLuaUniverse* universe, DebuggedUniverse* attachment)
{
    // If another set has been installed since, it is left in place.
    if (universe->exceptionHandlers.data == attachment)
        universe->exceptionHandlers = attachment->previousHandlers;
}

}
