// The exception bridge's exported functions: hooks and the kernel's ways of raising errors.
#include "kernel/source/lua_native_interface/ZtExceptions.h"

#include "kernel/source/lua_native_interface/ExceptionBridge.h"

#include <lauxlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Both hooks belong to the whole process, not to one state or universe, and null means no hook.
// They are atomic so that one thread may set a hook while another raises or catches an error.
std::atomic<ZtThrowHook> sThrowHook{nullptr};
std::atomic<ZtCatchExceptionHook> sCatchExceptionHook{nullptr};

// Built on the first call and kept for later ones. The throw in ZtThrowInsufficientMemory throws a
// copy, so the shared object stays unchanged.
const ZtLuaException& outOfMemory()
{
    static const ZtLuaException exception("out of memory", LUA_ERRMEM);
    return exception;
}

// Raises the value on top of the stack as a script error.
[[noreturn]] void raiseTop(lua_State* state)
{
    lua_error(state);
    std::abort();  // lua_error never returns
}

[[noreturn]] void raise(lua_State* state, const char* message)
{
    lua_checkstack(state, 1);
    // The VM makes its own copy of the text, so the caller's buffer need not outlive the raise.
    lua_pushstring(state, message);
    raiseTop(state);
}

// The format naming the thing, or the text for an unnamed one.
[[noreturn]] void raiseNaming(lua_State* state, const char* format, const char* name, const char* unnamed)
{
    // Each format passed in holds exactly one %s, filled by the name. The unnamed text goes
    // through raise as a plain string and is not read as a format.
    if (!name)
        raise(state, unnamed);
    lua_checkstack(state, 1);
    lua_pushfstring(state, format, name);
    raiseTop(state);
}

// One of four texts, by which of the type and the field are known.
[[noreturn]] void raiseFieldError(lua_State* state, const char* type, const char* field, const char* verb,
    const char* noun)
{
    lua_checkstack(state, 1);
    // The verb serves the texts with a type and the noun those without. With type "Point", field
    // "x" and "reading" the text is "Point does not support reading field x."; with a null type
    // and "read" it is "Could not read field x in the target object."
    if (type && field)
        lua_pushfstring(state, "%s does not support %s field %s.", type, verb, field);
    else if (type)
        lua_pushfstring(state, "%s does not support %s the requested field.", type, verb);
    else if (field)
        lua_pushfstring(state, "Could not %s field %s in the target object.", noun, field);
    else
        lua_pushfstring(state, "Could not %s a field in the target object.", noun);
    raiseTop(state);
}

}

namespace kernel {

// An exception escaping the hook would leave the protected call that asked unfinished.
void callCatchExceptionHook(lua_State* state, const std::exception* exception)
{
    // The hook is read once into a local, so a change made by another thread between the test and
    // the call cannot turn it into null.
    if (ZtCatchExceptionHook hook = sCatchExceptionHook.load()) {
        try {
            hook(state, exception);
        } catch (...) {
        }
    }
}

}

void ZtExceptions_setThrowHook(ZtThrowHook hook)
{
    sThrowHook = hook;
}

void ZtExceptions_willThrow(lua_State* state, const char* message)
{
    // Unlike the catch hook's call, this one lets an exception from the hook pass to the caller,
    // since the hook may replace the error with its own.
    if (ZtThrowHook hook = sThrowHook.load())
        hook(state, message);
}

void ZtExceptions_setCatchExceptionHook(ZtCatchExceptionHook hook)
{
    sCatchExceptionHook = hook;
}

void ZtThrowProgramError(const char* message)
{
    throw ZtLuaException(message, LUA_ERRRUN);
}

void ZtThrowProgramErrorWithFormat(const char* format, ...)
{
    // A longer text is cut to 1999 characters and a terminator. The exception copies the text into
    // its own string, so this buffer may go away as the throw unwinds.
    char text[2000];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    throw ZtLuaException(text, LUA_ERRRUN);
}

void ZtThrowInsufficientMemory(void)
{
    throw outOfMemory();
}

void ZtThrowLogicError(void)
{
    throw ZtLuaException("An internal logic error has occurred.", LUA_ERRRUN);
}

void ZtLua_throwProgramError(lua_State* state, const char* message)
{
    // The program error is a native exception and leaves the function here, so raise below sees
    // only a state that is not null.
    if (!state)
        ZtThrowProgramError(message);
    raise(state, message);
}

int ZtLua_errorText(lua_State* state, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    return ZtLua_errorText_va(state, format, &arguments);
}

int ZtLua_errorText_va(lua_State* state, const char* format, va_list* arguments)
{
    lua_checkstack(state, 2);
    // Level 1 is the function that called the running native one, so a script caller gives a
    // prefix such as "chunk:12: ". Without position information an empty string is pushed, so
    // there are still two values to join.
    luaL_where(state, 1);
    // The VM's own formatter is used, which knows only a few conversions such as %s, %d and %f,
    // without widths or precisions.
    lua_pushvfstring(state, format, *arguments);
    va_end(*arguments);
    lua_concat(state, 2);
    return lua_error(state);
}

void ZtThrowUnsupportedMethod(lua_State* state, const char* method)
{
    // The text gets no position prefix, unlike those of ZtLua_errorText.
    raiseNaming(state, "The target does not implement %s.", method, "The target does not implement this method.");
}

void ZtThrowMissingType(lua_State* state, const char* type)
{
    raiseNaming(state, "No implementation available for %s.", type, "No implementation available for this type.");
}

void ZtThrowGetFieldError(lua_State* state, const char* type, const char* field)
{
    raiseFieldError(state, type, field, "reading", "read");
}

void ZtThrowSetFieldError(lua_State* state, const char* type, const char* field)
{
    raiseFieldError(state, type, field, "setting", "set");
}
