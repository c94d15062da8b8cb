// Script functions held by native code under registry references of the universe's main state.
#pragma once

#include "kernel/Tessivar.h"

#include <cstdint>

namespace qellua::ui {

// Restores the state's stack top when it goes, on every path out of a callback.
class StackTopGuard {
public:
    explicit StackTopGuard(lua_State* L) : state_(L), top_(lua_gettop(L)) {}
    ~StackTopGuard() { lua_settop(state_, top_); }
    StackTopGuard(const StackTopGuard&) = delete;
    StackTopGuard& operator=(const StackTopGuard&) = delete;

private:
    lua_State* state_;
    int top_;
};

// Takes a registry reference to the value on top of the stack and pops it.
int32_t ReferenceTop(lua_State* L);
// Releases the reference; nothing once the program turned the callbacks off before closing the state.
void ReleaseReference(lua_State* main, int32_t reference);
// The one dispatch of every script timer: calls the function without arguments in protected mode and leaves the
// main state's stack as it was, whatever the function did. False when callbacks are off or the stack is full.
bool CallScriptTimer(lua_State* main, int32_t reference);

}
