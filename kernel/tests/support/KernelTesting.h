// Kernel test support: universes closed on scope exit, chunks run under pcall, the kernel log
// captured, and the throw hook modes the tests run under.
#pragma once

#include "kernel/Tessivar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace kernel::testing {

struct UniverseCloser {
    void operator()(ZtLuaUniverse* universe) const { ZtLuaUniverse_close(universe); }
};
using UniversePtr = std::unique_ptr<ZtLuaUniverse, UniverseCloser>;

inline UniversePtr openUniverse(const char* name = "Test Universe")
{
    UniversePtr universe(ZtLuaUniverse_open(nullptr, name));
    if (!universe)
        throw std::runtime_error("the universe did not open");
    return universe;
}

struct Outcome {
    int status;
    std::string message;  // the error message, or the first result as text
};

// Loads and calls a chunk named "=t" in protected mode; the stack is left as it was.
inline Outcome runChunk(lua_State* L, const std::string& code)
{
    const int top = lua_gettop(L);
    int status = luaL_loadbuffer(L, code.data(), code.size(), "=t");
    if (status == 0)
        status = lua_pcall(L, 0, 1, 0);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    Outcome outcome{status, text ? std::string(text, length) : std::string()};
    lua_settop(L, top);
    return outcome;
}

// Runs native code as a protected C call on an empty stack: the status, and the error message or
// the text the code returns.
inline Outcome runNative(lua_State* L, const std::function<std::string(lua_State*)>& code)
{
    struct Call {
        const std::function<std::string(lua_State*)>* code;
        std::string text;
    } call{&code, {}};
    const int top = lua_gettop(L);
    const int status = lua_cpcall(L, [](lua_State* state) {
        auto* running = static_cast<Call*>(lua_touserdata(state, 1));
        lua_remove(state, 1);
        running->text = (*running->code)(state);
        return 0;
    }, &call);
    Outcome outcome{status, status == 0 ? call.text : std::string(lua_tostring(L, -1) ? lua_tostring(L, -1) : "")};
    lua_settop(L, top);
    return outcome;
}

// Pushes the value of a script expression.
inline void pushValue(lua_State* L, const std::string& expression)
{
    const std::string chunk = "return " + expression;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=value") != 0)
        throw std::runtime_error(lua_tostring(L, -1));
    lua_call(L, 0, 1);
}

// The kernel log goes to standard error.
class CapturedLog {
public:
    CapturedLog() { ::testing::internal::CaptureStderr(); }
    std::string text() { return ::testing::internal::GetCapturedStderr(); }
};

// The program's throw hook reports the error and throws an exception of its own, without text.
class ReportedScriptError : public std::exception {};

enum class ThrowHook { none, throwing };

inline int& catchHookCalls()
{
    static int calls = 0;
    return calls;
}

inline std::string& lastCaught()
{
    static std::string what;
    return what;
}

inline void throwingHook(lua_State*, const char*)
{
    throw ReportedScriptError();
}

inline void countingCatchHook(lua_State*, const std::exception* exception)
{
    ++catchHookCalls();
    lastCaught() = exception ? exception->what() : "(none)";
}

// Installs the hooks of a mode and counts catch-hook calls; restores no hooks at the end.
class HookScope {
public:
    explicit HookScope(ThrowHook mode)
    {
        ZtExceptions_setThrowHook(mode == ThrowHook::throwing ? throwingHook : nullptr);
        ZtExceptions_setCatchExceptionHook(countingCatchHook);
        catchHookCalls() = 0;
    }
    ~HookScope()
    {
        ZtExceptions_setThrowHook(nullptr);
        ZtExceptions_setCatchExceptionHook(nullptr);
    }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
};

inline const char* hookName(ThrowHook mode)
{
    return mode == ThrowHook::throwing ? "throwing" : "none";
}

inline bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

}
