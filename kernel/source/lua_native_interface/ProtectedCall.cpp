// Running a protected body: every exception that leaves it becomes a script status and message.
#include "kernel/source/lua_native_interface/ExceptionBridge.h"

#include "lkernel.h"

namespace {

// Memory errors leave no message (the callers put the VM's own there); a message that cannot be
// pushed turns the error into a memory error.
int pushError(lua_State* state, const char* text, int status)
{
    if (status == LUA_ERRMEM)
        return status;
    try {
        luai_pusherrortext(state, text);
    } catch (...) {
        return LUA_ERRMEM;
    }
    return status;
}

int caughtForeign(lua_State* state, const kernel::ProtectedCallRecord& call, const std::exception* exception,
    const char* text)
{
    kernel::callCatchExceptionHook(state, exception);
    if (call.hasPending)
        return pushError(state, call.text.c_str(), call.status);
    return pushError(state, text, LUA_ERRRUN);
}

}

extern "C" int luai_kernelprotect(lua_State* state, void (*body)(lua_State*, void*), void* argument, void** record)
{
    kernel::ProtectedCallRecord call;
    call.callerDepth = luai_calldepth(state);
    *record = &call;
    try {
        body(state, argument);
        return 0;
    } catch (const ZtLuaException& exception) {
        // an exception that left the body is never a success
        return pushError(state, exception.message(), exception.status() != 0 ? exception.status() : LUA_ERRRUN);
    } catch (const std::exception& exception) {
        return caughtForeign(state, call, &exception, exception.what());
    } catch (...) {
        return caughtForeign(state, call, nullptr, "(unknown C++ exception)");
    }
}
