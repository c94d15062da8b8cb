// Kernel program errors: ZtLuaException with status 2 naming the failed check and where it sits.
#pragma once

namespace kernel {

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
