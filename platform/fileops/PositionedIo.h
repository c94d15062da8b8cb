// Reading and writing a file's bytes where they lie, through its descriptor, whose own position neither matters nor
// moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace platform {

// Reads up to `length` bytes from `offset` into `bytes`, as far as the file has them; the count read. A failed read
// ends it with its reason in `error` (cleared otherwise), the bytes before it read.
std::size_t readAt(int descriptor, void* bytes, std::size_t length, std::uint64_t offset, std::error_code& error);

// Writes all of `bytes` from `offset` on; the first failure as the system gave it.
std::error_code writeAt(int descriptor, std::string_view bytes, std::uint64_t offset);

}
