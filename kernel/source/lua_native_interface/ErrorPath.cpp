// Raising a script error: the script stack goes to handleException, then the universe's throw
// handler turns the error into a native exception.
#include "kernel/source/lua_native_interface/ExceptionBridge.h"

#include "kernel/source/ThreadFlag.h"

#include "lkernel.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

thread_local bool tInHandleException = false;

// "An exception occured:", the error's message (the value at the index) and a "- source : line" line for every
// level with line information. The message is read without metamethods, which could raise again.
std::string scriptStackText(lua_State* state, int error)
{
    std::string text = "An exception occured:\n";
    const int type = lua_type(state, error);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        // A copy, as a number would turn into a string where it stands.
        lua_pushvalue(state, error);
        size_t length = 0;
        const char* message = lua_tolstring(state, -1, &length);
        text.append(message, length);
        lua_pop(state, 1);
    } else {
        text += std::string("(error object is a ") + lua_typename(state, type) + " value)";
    }
    text += "\n";
    lua_Debug level{};
    for (int depth = 0; lua_getstack(state, depth, &level); ++depth) {
        lua_getinfo(state, "Sl", &level);
        if (level.currentline > 0)
            text += std::string("- ") + level.source + " : " + std::to_string(level.currentline) + "\n";
    }
    return text;
}

// The script's handleException sees the message and the stack; its outcome is discarded.
void offerToHandleException(lua_State* state)
{
    const int top = lua_gettop(state);
    lua_getglobal(state, "handleException");
    if (lua_isfunction(state, -1)) {
        const std::string text = scriptStackText(state, top);
        lua_pushlstring(state, text.data(), text.size());
        kernel::ThreadFlagScope handling(tInHandleException);
        lua_pcall(state, 1, 0, 0);
    }
    lua_settop(state, top);
}

}

// Memory errors run no script code; errors raised while handleException runs end at its
// protected call without passing it or the throw hook again.
extern "C" void luai_kernelthrow(lua_State* state, int status)
{
    const ZtExceptionHandlers handlers = kernel::exceptionHandlersOf(state);
    if (!handlers.throwHandler) {
        std::fputs("Exiting.\n", stderr);
        std::exit(-1);
    }
    if (tInHandleException) {
        if (status == LUA_ERRMEM)
            ZtThrowInsufficientMemory();
        throw ZtLuaException(kernel::errorMessageFor(state, status), status);
    }
    if (status != LUA_ERRMEM && lua_checkstack(state, 4))
        offerToHandleException(state);
    handlers.throwHandler(handlers.data, state, status);
    throw ZtLuaException(kernel::errorMessageFor(state, status), status);  // a throw handler must not return
}
