// Memory of large images kept for reuse and filled past the caches: touching fresh pages costs far more than clearing
// pages touched before, and replays make and drop devices whose targets have the same sizes again and again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d3d9sw {

// Memory for an image: null when it cannot be had; `stale` when it is a block of the same size given back lately,
// reused as its last image left it, else zeroed.
struct ImageBlock {
    std::uint8_t* bits;
    bool stale;
};
ImageBlock takeImageBlock(std::uint64_t bytes);
// Zeroes a block past the caches, in pieces that the draw threads share.
void zeroImageMemory(std::uint8_t* bits, std::uint64_t bytes);
// Gives back memory from takeImageBlock: large blocks are kept (up to a bound in all), the rest freed.
void giveImageMemory(std::uint8_t* bits, std::uint64_t bytes);

// Fills `bytes` bytes from `at` with `pattern` repeated, storing past the caches (an _mm_sfence must follow before
// other threads read them). `at` is a multiple of the pattern's period, which divides 16.
void streamFill(std::uint8_t* at, std::size_t bytes, const std::uint8_t (&pattern)[16]);

}
