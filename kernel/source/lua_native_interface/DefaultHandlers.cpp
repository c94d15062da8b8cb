// The kernel's default exception handlers, its panic trampoline and the texts errors carry.
#include "kernel/source/lua_native_interface/ExceptionBridge.h"

#include "kernel/source/dev_utils/ZtLuaLog.h"
#include "kernel/source/lua_native_interface/UniverseRecord.h"

#include "lkernel.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kernel {

namespace {

// Turns an error status and the value on top of the script stack into a ZtLuaException. The throw
// handler builds the text, stores it in the record of the protected call that will catch the
// error, runs the will-throw hook and then throws, so the text outlives a hook that throws
// something else. The panic trampoline looks up the handlers of the state's universe and calls the
// panic handler, whose default form logs before throwing. Texts built from the stack share one
// buffer per thread, so the next one overwrites the last.
const char* const sRunExceptionText = "LuaRunException";
const char* const sSyntaxExceptionText = "LuaSyntaxException";
constexpr size_t maxErrorText = 2047;

thread_local char tErrorText[maxErrorText + 1];

// The protected call that will catch the state's error keeps its text, in case the throw hook
// throws an exception of its own.
void rememberForCatchingCall(lua_State* state, const char* message, int status)
{
    if (auto* call = static_cast<ProtectedCallRecord*>(luai_catchingrecord(state))) {
        call->hasPending = true;
        call->status = status;
        call->text = message ? message : "(no message)";
    }
}

// Lets a thread whose unprotected error was handled be used again.
class StatusReset {
public:
    explicit StatusReset(lua_State* state) : state_(state) {}
    // A destructor does this because the default panic handler leaves by throwing, so a statement
    // placed after the call would not run.
    ~StatusReset() { luai_clearstatus(state_); }
    StatusReset(const StatusReset&) = delete;
    StatusReset& operator=(const StatusReset&) = delete;

private:
    lua_State* state_;
};

}

ZtExceptionHandlers defaultExceptionHandlers()
{
    return {defaultThrowHandler, defaultPanicHandler, nullptr};
}

// States without a universe take the defaults.
ZtExceptionHandlers exceptionHandlersOf(lua_State* state)
{
    const ZtLuaUniverse* universe = universeOf(state);
    return universe ? universe->exceptionHandlers : defaultExceptionHandlers();
}

const char* errorTextFromStack(lua_State* state, const char* defaultText)
{
    if (!state || lua_gettop(state) == 0)
        return defaultText;
    tErrorText[0] = '\0';
    if (!lua_checkstack(state, 10))
        return defaultText;
    const int top = lua_gettop(state);
    size_t length = 0;
    lua_getglobal(state, "tostring");
    if (!lua_isnil(state, -1)) {
        // The function now sits on top, so the error value is reached through its saved index and
        // copied; the original stays in place for the caller.
        lua_pushvalue(state, top);
        // an error inside tostring fills the buffer with its own text, so it is copied only now
        if (lua_pcall(state, 1, 1, 0) == 0 && lua_type(state, -1) == LUA_TSTRING) {
            const char* text = lua_tolstring(state, -1, &length);
            // A 3000-byte text is cut to 2047, which leaves index 2047, the buffer's last byte,
            // for the terminating zero.
            length = std::min(length, maxErrorText);
            std::memcpy(tErrorText, text, length);
        }
    }
    tErrorText[length] = '\0';
    lua_settop(state, top);
    // The length is still 0 when tostring is missing, fails or gives no string, so these cases and
    // an empty text all end in the default.
    return length > 0 ? tErrorText : defaultText;
}

const char* errorMessageFor(lua_State* state, int status)
{
    switch (status) {
    case LUA_ERRRUN:
        return errorTextFromStack(state, sRunExceptionText);
    case LUA_ERRSYNTAX:
        return errorTextFromStack(state, sSyntaxExceptionText);
    case LUA_ERRERR:
        return "An internal logic error occurred.";
    default:
        return "An unidentifed error occurred.";
    }
}

void defaultThrowHandler(void*, lua_State* state, int status)
{
    // Leaves before any text is built, since running tostring needs stack space and can allocate.
    if (status == LUA_ERRMEM)
        ZtThrowInsufficientMemory();
    const char* message = status == 0 ? nullptr : errorMessageFor(state, status);
    rememberForCatchingCall(state, message, status);
    ZtExceptions_willThrow(state, message);
    throw ZtLuaException(message, status);
}

void defaultPanicHandler(void*, lua_State* state)
{
    // A panic on a state whose status is still 0 is reported as LUA_ERRERR, giving "An internal
    // logic error occurred."
    const int status = lua_status(state) != 0 ? lua_status(state) : LUA_ERRERR;
    const char* message = status == LUA_ERRMEM ? "There wasn't enough memory available to complete the operation."
                                               : errorMessageFor(state, status);
    ZtLua_alwaysLogString(("PANIC: unprotected error in call to Lua API (" + std::string(message) + ")").c_str());
    if (status != LUA_ERRMEM)
        ZtExceptions_willThrow(state, message);
    throw ZtLuaException(message, status);
}

int panicTrampoline(lua_State* state)
{
    const ZtExceptionHandlers handlers = exceptionHandlersOf(state);
    if (!handlers.panicHandler)
        return -1;
    StatusReset reset(state);
    handlers.panicHandler(handlers.data, state);
    return -1;
}

}
