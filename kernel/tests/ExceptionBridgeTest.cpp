// The exception bridge: what a protected call reports for each kind of error, with no throw hook
// and with a hook that throws an exception of its own as the program's does.
#include "kernel/tests/support/KernelTesting.h"

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace kernel::testing;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::Matcher;
using ::testing::StartsWith;

namespace {

// Makes native functions and script chunks fail in chosen ways and compares the resulting status
// and message with the expected ones. callProtected and loadOnly reduce a run to an Outcome and
// leave the stack empty for the next one. Tests that repeat a run per throw hook mode keep one
// order: HookScope, universe, state, with the state closed before the other two go out of scope.
// The death test takes handlers away and expects the process to exit.
Outcome callProtected(lua_State* L, lua_CFunction function)
{
    lua_pushcfunction(L, function);
    const int status = lua_pcall(L, 0, 0, 0);
    // A successful call leaves no result to read, so the status is tested first; lua_isstring
    // rules out values for which lua_tostring gives null.
    Outcome outcome{status, status != 0 && lua_isstring(L, -1) ? lua_tostring(L, -1) : ""};
    lua_settop(L, 0);
    return outcome;
}

int throwRuntimeError(lua_State*)
{
    throw std::runtime_error("x");
}

int callWithMissingArguments(lua_State* L)
{
    // Called without arguments, the function has an empty stack, so the check compares 5 + 1 with
    // 0 and fails; the failed condition is the message the cases expect.
    lua_call(L, 5, 0);
    return 0;
}

// Fills the stack to the interface's limit, then raises: the error path finds no room.
int raiseOnAFullStack(lua_State* L)
{
    while (lua_checkstack(L, 1))
        lua_pushnil(L);
    // luaL_error has to push its text just after one more slot was refused, so the case expects
    // LuaRunException in place of "full".
    return luaL_error(L, "full");
}

Outcome loadOnly(lua_State* L, const char* code)
{
    const int status = luaL_loadbuffer(L, code, std::strlen(code), "=t");
    // The chunk must fail to load: after a success the top holds a function, for which
    // lua_tostring returns null.
    Outcome outcome{status, lua_tostring(L, -1)};
    lua_settop(L, 0);
    return outcome;
}

struct Case {
    const char* name;
    std::function<Outcome(lua_State*)> run;
    // 0 where the script's own pcall catches the error: the chunk then succeeds and the message is
    // the value it returns.
    int status;
    Matcher<std::string> message;
};

// Table and nil errors arrive as text even under a script's pcall, where select(2, ...) drops the
// leading false. With tostring missing or __tostring raising, the text falls back to
// LuaRunException. Level 0 keeps error from adding the t:1: position, so the long message is 5000
// plain x's, cut to 2047.
const Case cases[] = {
    {"a table value", [](lua_State* L) { return runChunk(L, "error({})"); }, LUA_ERRRUN, StartsWith("table: 0x")},
    {"a nil value", [](lua_State* L) { return runChunk(L, "error()"); }, LUA_ERRRUN, Eq("nil")},
    {"a table value under script pcall", [](lua_State* L) { return runChunk(L, "return select(2, pcall(error, {}))"); },
        0, StartsWith("table: 0x")},
    {"a nil value under script pcall", [](lua_State* L) { return runChunk(L, "return select(2, pcall(error))"); }, 0,
        Eq("nil")},
    {"no tostring", [](lua_State* L) { return runChunk(L, "tostring = nil error('x')"); }, LUA_ERRRUN,
        Eq("LuaRunException")},
    {"a syntax error", [](lua_State* L) { return loadOnly(L, "x ="); }, LUA_ERRSYNTAX,
        Eq("t:1: unexpected symbol near '<eof>'")},
    {"a native exception", [](lua_State* L) { return callProtected(L, throwRuntimeError); }, LUA_ERRRUN, Eq("x")},
    {"a raising handleException",
        [](lua_State* L) { return runChunk(L, "function handleException() error('in handler') end error('kept')"); },
        LUA_ERRRUN, Eq("t:1: kept")},
    {"a failing __tostring",
        [](lua_State* L) { return runChunk(L, "error(setmetatable({}, {__tostring = function() error('inner') end}))"); },
        LUA_ERRRUN, Eq("LuaRunException")},
    {"a nested error handled first",
        [](lua_State* L) { return runChunk(L, "pcall(error, 'inner') error('outer', 0)"); }, LUA_ERRRUN, Eq("outer")},
    {"script recursion", [](lua_State* L) { return runChunk(L, "local function f() return 1 + f() end f()"); },
        LUA_ERRRUN, EndsWith("stack overflow")},
    {"a full native stack", [](lua_State* L) { return callProtected(L, raiseOnAFullStack); }, LUA_ERRRUN,
        Eq("LuaRunException")},
    {"a long message", [](lua_State* L) { return runChunk(L, "error(string.rep('x', 5000), 0)"); }, LUA_ERRRUN,
        Eq(std::string(2047, 'x'))},
    {"a failed interface check", [](lua_State* L) { return callProtected(L, callWithMissingArguments); },
        LUA_ERRRUN, Eq("(nargs+1) <= (L->top - L->base)")},
    {"a failed interface check under a script",
        [](lua_State* L) {
            lua_register(L, "misuse", callWithMissingArguments);
            return runChunk(L, "return select(2, pcall(misuse))");
        },
        0, Eq("(nargs+1) <= (L->top - L->base)")},
};

}

TEST(ExceptionBridge, ProtectedCallsReportTheErrorAndItsStatus)
{
    for (ThrowHook mode : {ThrowHook::none, ThrowHook::throwing}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", throw hook " + hookName(mode));
            HookScope hooks(mode);
            UniversePtr universe = openUniverse();
            lua_State* L = ZtLuaState_open(universe.get());
            const Outcome outcome = c.run(L);
            EXPECT_EQ(outcome.status, c.status);
            EXPECT_THAT(outcome.message, c.message);
            ZtLuaState_close(L);
        }
    }
}

TEST(ExceptionBridge, ANativeExceptionReachesTheCatchHookOnce)
{
    for (ThrowHook mode : {ThrowHook::none, ThrowHook::throwing}) {
        SCOPED_TRACE(hookName(mode));
        HookScope hooks(mode);
        UniversePtr universe = openUniverse();
        lua_State* L = ZtLuaState_open(universe.get());
        EXPECT_EQ(callProtected(L, throwRuntimeError).message, "x");
        EXPECT_EQ(catchHookCalls(), 1);
        EXPECT_EQ(lastCaught(), "x");
        ZtLuaState_close(L);
    }
}

// handleException sees the stack, once per error; an error inside it passes neither it nor the
// throw hook, and changes nothing.
TEST(ExceptionBridge, HandleExceptionSeesTheLevelsWithLines)
{
    for (ThrowHook mode : {ThrowHook::none, ThrowHook::throwing}) {
        SCOPED_TRACE(hookName(mode));
        HookScope hooks(mode);
        UniversePtr universe = openUniverse();
        lua_State* L = ZtLuaState_open(universe.get());
        const Outcome outcome = runChunk(L,
            "function handleException(text) seen = text calls = (calls or 0) + 1 error('ignored') end\n"
            "local function f() error('x') end\n"
            "local ok, message = pcall(f)\n"
            "return seen .. calls .. '|' .. message");
        EXPECT_EQ(outcome.message, "An exception occured:\nt:2: x\n- =t : 2\n- =t : 3\n1|t:2: x");
        // This script error reaches the catch hook just when the throw hook has thrown for it,
        // whereas the native exception above reaches it in both modes.
        EXPECT_EQ(catchHookCalls(), mode == ThrowHook::throwing ? 1 : 0);
        ZtLuaState_close(L);
    }
}

// The message comes first, whatever the error value.
TEST(ExceptionBridge, HandleExceptionSeesTheMessageOfAnyErrorValue)
{
    HookScope hooks(ThrowHook::throwing);
    UniversePtr universe = openUniverse();
    lua_State* L = ZtLuaState_open(universe.get());
    const Outcome outcome = runChunk(L,
        "function handleException(text)\n"
        "  seen = (seen or '') .. text:match('^An exception occured:\\n([^\\n]*)') .. ';'\n"
        "end\n"
        "pcall(error, 42, 0)\n"
        "pcall(error, {})\n"
        "return seen");
    // The pattern takes the line after the heading. The handler gets a description of the table,
    // while a protected call reports its address.
    EXPECT_EQ(outcome.message, "42;(error object is a table value);");
    ZtLuaState_close(L);
}

TEST(ExceptionBridge, StatesWithoutAUniverseTakeTheDefaultHandlers)
{
    lua_State* raw = ZtRawLuaState_open();
    lua_State* plain = luaL_newstate();
    for (lua_State* L : {raw, plain}) {
        luaL_openlibs(L);
        const Outcome outcome = runChunk(L, "error('x')");
        EXPECT_EQ(outcome.status, LUA_ERRRUN);
        EXPECT_EQ(outcome.message, "t:1: x");
    }
    ZtRawLuaState_close(raw);
    lua_close(plain);
}

// An error outside every protected call reaches the caller as an exception; the state stays usable.
TEST(ExceptionBridge, AStateIsReusedAfterAPanic)
{
    for (ThrowHook mode : {ThrowHook::none, ThrowHook::throwing}) {
        SCOPED_TRACE(hookName(mode));
        HookScope hooks(mode);
        UniversePtr universe = openUniverse();
        lua_State* L = ZtLuaState_open(universe.get());
        luaL_loadstring(L, "error('unprotected', 0)");
        CapturedLog log;
        bool thrown = false;
        try {
            lua_call(L, 0, 0);
        } catch (const ZtLuaException& error) {
            // Each catch block accepts its exception in one mode alone, so the right type in the
            // wrong mode leaves thrown false and fails the test.
            thrown = mode == ThrowHook::none && std::string(error.message()) == "unprotected";
        } catch (const ReportedScriptError&) {
            thrown = mode == ThrowHook::throwing;
        }
        EXPECT_TRUE(thrown);
        EXPECT_THAT(log.text(), ::testing::HasSubstr("L: PANIC: unprotected error in call to Lua API (unprotected)\r\n"));
        EXPECT_EQ(lua_status(L), 0);
        // The call consumed the function, so the error message is the single value left; it is
        // cleared before more chunks run.
        EXPECT_EQ(lua_gettop(L), 1);
        EXPECT_STREQ(lua_tostring(L, 1), "unprotected");
        lua_settop(L, 0);
        EXPECT_EQ(runChunk(L, "return coroutine.status(coroutine.create(function() end))").message, "suspended");
        EXPECT_EQ(runChunk(L, "error('again', 0)").message, "again");
        ZtLuaState_close(L);
    }
}

namespace {

void runWithoutThrowHandler()
{
    UniversePtr universe = openUniverse();
    // With all three pointers null, even an error inside a script's pcall is expected to end the
    // process, with code 255.
    const ZtExceptionHandlers none{nullptr, nullptr, nullptr};
    ZtLuaUniverse_setExceptionHandlers(universe.get(), &none);
    runChunk(ZtLuaState_open(universe.get()), "pcall(error, 'x')");
}

void panicWithoutPanicHandler()
{
    UniversePtr universe = openUniverse();
    ZtExceptionHandlers handlers;
    // Reads the current handlers first so that clearing one leaves the others in place.
    ZtLuaUniverse_getExceptionHandlers(&handlers, universe.get());
    handlers.panicHandler = nullptr;
    ZtLuaUniverse_setExceptionHandlers(universe.get(), &handlers);
    lua_State* L = ZtLuaState_open(universe.get());
    luaL_loadstring(L, "error('x')");
    // No lua_pcall encloses this call, so the error takes the panic path, where the null handler
    // leads to exit code 1.
    lua_call(L, 0, 0);
}

}

// EXPECT_EXIT runs its statement in a child process, so the exit does not end the test run; the
// text is a pattern for the child's stderr.
TEST(ExceptionBridgeDeathTest, UniversesWithoutHandlersEndTheProcess)
{
    EXPECT_EXIT(runWithoutThrowHandler(), ::testing::ExitedWithCode(255), "Exiting.\n");
    EXPECT_EXIT(panicWithoutPanicHandler(), ::testing::ExitedWithCode(1), "");
}
