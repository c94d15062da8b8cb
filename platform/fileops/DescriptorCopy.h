// Copying what an open file descriptor reads, up to its end, to a writer of bytes.
#pragma once

#include "platform/fileops/FileOperations.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <system_error>

namespace platform {

// Gives `write` each piece read from `in` until its end, or until `limit` bytes were given; the first read or write
// failure ends the copy and is the result.
std::error_code copyToEnd(int in, const std::function<std::error_code(const char* bytes, std::size_t count)>& write,
                          std::uint64_t limit = UINT64_MAX);

// The same, written to `out`.
std::error_code copyToEnd(int in, OutputFile& out, std::uint64_t limit = UINT64_MAX);

// Writes to `out` the `length` bytes of `in` from `offset` on, read where they are, so that the descriptor's own
// position neither matters nor moves; a file that ends before them is an error (io_error).
std::error_code copyRange(int in, std::uint64_t offset, std::uint64_t length, OutputFile& out);

}
