// The exception bridge's interface: the kernel's exception for script errors, the hooks around
// raising and catching errors, and the kernel's ways of raising them.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

#include <cstdarg>
#include <cstdint>
#include <exception>
#include <string>

// A script error carried through native code: its text and its script status (2 run-time error,
// 3 syntax error, 4 out of memory, 5 error in the error handler).
class ZtLuaException {
public:
    ZtLuaException(const char* message, int32_t status) : message_(message ? message : "(no message)"), status_(status) {}

    const char* message() const { return message_.c_str(); }
    int32_t status() const { return status_; }

private:
    std::string message_;
    int32_t status_;
};

// What a universe does with its errors: the throw handler must not return.
struct ZtExceptionHandlers {
    void (*throwHandler)(void* data, lua_State* state, int status);
    void (*panicHandler)(void* data, lua_State* state);
    void* data;
};

// Called just before the kernel throws for a script error (not for memory errors); may throw an
// exception of its own instead.
using ZtThrowHook = void (*)(lua_State* state, const char* message);
// Called for every caught exception that is not a ZtLuaException (null for one that is not a
// std::exception), before it becomes a script error.
using ZtCatchExceptionHook = void (*)(lua_State* state, const std::exception* exception);

ZT_API void ZtExceptions_setThrowHook(ZtThrowHook hook);
ZT_API void ZtExceptions_willThrow(lua_State* state, const char* message);
ZT_API void ZtExceptions_setCatchExceptionHook(ZtCatchExceptionHook hook);

ZT_API [[noreturn]] void ZtThrowProgramError(const char* message);
ZT_API [[noreturn]] void ZtThrowProgramErrorWithFormat(const char* format, ...);
ZT_API [[noreturn]] void ZtThrowInsufficientMemory(void);
ZT_API [[noreturn]] void ZtThrowLogicError(void);

// Script errors raised on a state (a null state makes ZtLua_throwProgramError a program error).
ZT_API [[noreturn]] void ZtLua_throwProgramError(lua_State* state, const char* message);
ZT_API int ZtLua_errorText(lua_State* state, const char* format, ...);
ZT_API int ZtLua_errorText_va(lua_State* state, const char* format, va_list* arguments);
ZT_API [[noreturn]] void ZtThrowUnsupportedMethod(lua_State* state, const char* method);
ZT_API [[noreturn]] void ZtThrowMissingType(lua_State* state, const char* type);
ZT_API [[noreturn]] void ZtThrowGetFieldError(lua_State* state, const char* type, const char* field);
ZT_API [[noreturn]] void ZtThrowSetFieldError(lua_State* state, const char* type, const char* field);
