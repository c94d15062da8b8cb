// Memory of large images kept for reuse and filled past the caches: touching fresh pages costs far more than clearing
// pages touched before, and replays make and drop devices whose targets have the same sizes again and again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d3d9sw {

// Zeroed memory for an image, or null when it cannot be had; a block of the same size given back lately is reused.
std::uint8_t* takeImageMemory(std::uint64_t bytes);
// Gives back memory from takeImageMemory: large blocks are kept (up to a bound in all), the rest freed.
void giveImageMemory(std::uint8_t* bits, std::uint64_t bytes);

// Fills `bytes` bytes from `at` with `pattern` repeated, storing past the caches (an _mm_sfence must follow before
// other threads read them). `at` is a multiple of the pattern's period, which divides 16.
void streamFill(std::uint8_t* at, std::size_t bytes, const std::uint8_t (&pattern)[16]);

}
