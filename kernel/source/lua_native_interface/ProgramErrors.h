// Kernel program errors: ZtLuaException with status 2 naming the failed check and where it sits;
// and failed checks of a caller's arguments, raised as script errors on its state.
#pragma once

#include "kernel/source/lua_native_interface/ZtExceptions.h"

#include <string>

namespace kernel {

// "KIND CONDITION at kernel/source/FILE:LINE"
std::string checkText(const char* kind, const char* condition, const char* file, int line);
[[noreturn]] void failCheck(const char* kind, const char* condition, const char* file, int line);

}

// "Assertion failed: CONDITION at kernel/source/FILE:LINE"
#define ZT_REQUIRE(condition) \
    ((condition) ? (void)0 : ::kernel::failCheck("Assertion failed: ", #condition, __FILE__, __LINE__))
#define ZT_REQUIRE_AS(condition, text) \
    ((condition) ? (void)0 : ::kernel::failCheck("Assertion failed: ", text, __FILE__, __LINE__))
// "Pointer was null: POINTER at kernel/source/FILE:LINE"
#define ZT_REQUIRE_POINTER(pointer) \
    ((pointer) ? (void)0 : ::kernel::failCheck("Pointer was null: ", #pointer, __FILE__, __LINE__))

// "Assertion failed: CONDITION" (or the given text) as a script error on the state.
#define ZT_LUA_REQUIRE(state, condition) \
    ((condition) ? (void)0 : ZtLua_throwProgramError((state), "Assertion failed: " #condition))
#define ZT_LUA_REQUIRE_AS(state, condition, text) \
    ((condition) ? (void)0 : ZtLua_throwProgramError((state), "Assertion failed: " text))
