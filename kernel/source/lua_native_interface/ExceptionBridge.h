// Inside the exception bridge: the default handlers, the panic trampoline, error texts and the
// kernel's record of each protected call.
#pragma once

#include "kernel/source/lua_native_interface/ZtExceptions.h"

#include <lua.h>

#include <string>

namespace kernel {

// Kept with the virtual machine's record of a protected call: the status and text of an error
// whose throw hook threw an exception of its own, which the call reports in that exception's place.
struct ProtectedCallRecord {
    int callerDepth = 0;  // the call depth of the function that made the protected call (0: none)
    bool hasPending = false;
    int status = 0;
    std::string text;
};

ZtExceptionHandlers defaultExceptionHandlers();
ZtExceptionHandlers exceptionHandlersOf(lua_State* state);

[[noreturn]] void defaultThrowHandler(void* data, lua_State* state, int status);
[[noreturn]] void defaultPanicHandler(void* data, lua_State* state);

// The virtual machine's panic function of every kernel state.
int panicTrampoline(lua_State* state);

// tostring of the value on top, at most 2047 characters, or the default text; valid until the
// thread's next error.
const char* errorTextFromStack(lua_State* state, const char* defaultText);
// The message the default handlers give a run-time or syntax error, or any other status.
const char* errorMessageFor(lua_State* state, int status);

void callCatchExceptionHook(lua_State* state, const std::exception* exception);

}
