// A zero-terminated copy of a text in a buffer of the calling thread, for callers that intern it at once.
#pragma once

#include <cstddef>

namespace pelisca {

constexpr std::size_t kSharedCStringCapacity = 100'000;

// The text's `length` bytes and a zero byte, in this thread's buffer, which the thread's next call
// overwrites. A text longer than 99,999 bytes gives "String Too Long!!" and a line on standard output.
const char* getCString(const char* text, std::size_t length);

}
