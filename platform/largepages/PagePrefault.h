// Backing a stretch of memory with pages in one call, ahead of writes that would otherwise fault page by page.
#pragma once

#include <cstddef>

namespace platform {

// Bytes of one small page.
constexpr std::size_t smallPageBytes = 4096;

// Asks the system to back every page holding a byte of [start, start + bytes) with a writable page now, contents
// unchanged; false where it could not (old systems, memory short), and the pages fault in on first write as before.
bool prefaultForWriting(void* start, std::size_t bytes) noexcept;

}
