// Script functions held by native code under registry references of the universe's main state.
#pragma once

#include "kernel/Tessivar.h"

#include <cstdint>

namespace qellua::ui {

// Takes a registry reference to the value on top of the stack and pops it.
int32_t ReferenceTop(lua_State* L);
// Releases the reference; nothing once the program turned the callbacks off before closing the state, or once the
// state is closing or closed.
void ReleaseReference(lua_State* main, int32_t reference);
// The one dispatch of every script timer: calls the function without arguments in protected mode and leaves the
// main state's stack as it was, whatever the function did; nothing while callbacks are off.
void CallScriptTimer(lua_State* main, int32_t reference);

}
