// A script function held by a binder: the universe's main state and the function's registry reference, and the
// one way binders call it.
#pragma once

#include "kernel/Tessivar.h"

#include <cstdint>
#include <utility>

namespace qellua::ui {

struct BoundFunction {
    lua_State* main;
    int32_t reference;
};

// Keeps the main state's stack height and restores it on every path out, exceptions too.
class StackKeeper {
public:
    explicit StackKeeper(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    ~StackKeeper() { lua_settop(L_, top_); }
    StackKeeper(const StackKeeper&) = delete;
    StackKeeper& operator=(const StackKeeper&) = delete;

private:
    lua_State* L_;
    int top_;
};

// Whether a bound function may be called now: callbacks on, and room on the stack for the values.
bool CanCall(const BoundFunction& function, int values);

// Pushes the function, then lets push(main) push its arguments (returning how many), and calls it in protected
// mode without a message handler, asking for the number of results; read(main, succeeded) then finds them, or the
// error message, on top. The stack is left as it was found; false when the function was not called.
template <typename Push, typename Read>
bool CallBoundFunctionFor(const BoundFunction& function, int values, int results, Push&& push, Read&& read)
{
    if (!CanCall(function, values + results + 1))
        return false;
    lua_State* main = function.main;
    const StackKeeper keeper(main);
    lua_rawgeti(main, LUA_REGISTRYINDEX, function.reference);
    const int arguments = std::forward<Push>(push)(main);
    const bool succeeded = lua_pcall(main, arguments, results, 0) == 0;
    std::forward<Read>(read)(main, succeeded);
    return true;
}

// As above; with a result asked for, the truth of the first result says "handled", and a failed call's message
// stands in its place. False when the function was not called.
template <typename Push>
bool CallBoundFunction(const BoundFunction& function, bool wantResult, int values, Push&& push)
{
    bool handled = false;
    CallBoundFunctionFor(function, values, wantResult ? 1 : 0, std::forward<Push>(push), [&](lua_State* main, bool) {
        handled = wantResult && lua_toboolean(main, -1) != 0;
    });
    return handled;
}

}
