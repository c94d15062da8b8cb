// Memory of large images kept for reuse and filled past the caches: touching fresh pages costs far more than clearing
// pages touched before, and replays make and drop devices whose targets have the same sizes again and again.
#include "platform/d3d9/ImageMemory.h"

#include "platform/d3d9/Image.h"
#include "platform/d3d9/pipeline/DrawThreads.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace d3d9sw {

namespace {

// Blocks from this size on are kept, at most this many bytes in all, the oldest given up first.
constexpr std::uint64_t kKeptFrom = std::uint64_t(1) << 20;
constexpr std::uint64_t kKeptInAll = std::uint64_t(128) << 20;

struct Block {
    std::uint8_t* bits;
    std::uint64_t bytes;
};

struct KeptBlocks {
    std::mutex mutex;
    std::vector<Block> blocks;  // oldest first
    std::uint64_t bytes = 0;
};

// Never destroyed: images may be given back while the process ends.
KeptBlocks& kept()
{
    static KeptBlocks* blocks = new KeptBlocks;
    return *blocks;
}

// A kept block of `bytes`, the one given back last; null when none.
std::uint8_t* reuse(std::uint64_t bytes)
{
    KeptBlocks& pool = kept();
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (auto block = pool.blocks.rbegin(); block != pool.blocks.rend(); ++block)
        if (block->bytes == bytes) {
            std::uint8_t* bits = block->bits;
            pool.bytes -= bytes;
            pool.blocks.erase(std::next(block).base());
            return bits;
        }
    return nullptr;
}

}

void zeroImageMemory(std::uint8_t* bits, std::uint64_t bytes)
{
    constexpr std::uint64_t kPiece = 4096;
    constexpr std::uint8_t zeros[16] = {};
    forRowBands(std::uint32_t((bytes + kPiece - 1) / kPiece), [&](std::uint32_t first, std::uint32_t end) {
        const std::uint64_t from = first * kPiece;
        streamFill(bits + from, std::size_t(std::min(bytes, end * kPiece) - from), zeros);
        _mm_sfence();
    });
}

ImageBlock takeImageBlock(std::uint64_t bytes)
{
    if (bytes >= kKeptFrom)
        if (std::uint8_t* bits = reuse(bytes))
            return {bits, true};
    return {allocateZeroed(bytes), false};
}

void streamFill(std::uint8_t* at, std::size_t bytes, const std::uint8_t (&pattern)[16])
{
    const std::size_t head = std::min(bytes, (16 - std::size_t(reinterpret_cast<std::uintptr_t>(at) & 15)) & 15);
    std::memcpy(at, pattern, head);
    const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern));
    std::size_t done = head;
    for (; done + 16 <= bytes; done += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(at + done), value);
    std::memcpy(at + done, pattern, bytes - done);
}

void giveImageMemory(std::uint8_t* bits, std::uint64_t bytes)
{
    if (!bits)
        return;
    if (bytes < kKeptFrom || bytes > kKeptInAll) {
        std::free(bits);
        return;
    }
    std::vector<std::uint8_t*> released;
    {
        KeptBlocks& pool = kept();
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.blocks.push_back({bits, bytes});
        pool.bytes += bytes;
        std::size_t oldest = 0;
        for (; pool.bytes > kKeptInAll; ++oldest) {
            pool.bytes -= pool.blocks[oldest].bytes;
            released.push_back(pool.blocks[oldest].bits);
        }
        pool.blocks.erase(pool.blocks.begin(), pool.blocks.begin() + std::ptrdiff_t(oldest));
    }
    for (std::uint8_t* block : released)
        std::free(block);
}

}
