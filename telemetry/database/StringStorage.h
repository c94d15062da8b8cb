// Owner of the pool's texts: short strings packed into fixed chunks, long ones in blocks of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace telemetry {

class StringStorage {
public:
    static constexpr uint32_t chunkSize = 100000;
    static constexpr uint32_t largeStringLength = 10000;

    StringStorage();

    // Stores a zero-terminated copy of text at an address that never changes; returns its index.
    // Readers may call at() and count() while one writer appends: the index table never moves.
    uint32_t append(std::string_view text);
    void clear();

    const char* at(uint32_t index) const { return indexBlocks[index >> indexBlockBits][index & indexBlockMask]; }
    uint32_t count() const { return stringCount.load(std::memory_order_acquire); }
    uint64_t memoryUse() const;

private:
    static constexpr uint32_t indexBlockBits = 16;
    static constexpr uint32_t indexBlockMask = (1u << indexBlockBits) - 1;

    void addIndex(const char* text);

    std::vector<std::unique_ptr<const char*[]>> indexBlocks;
    std::atomic<uint32_t> stringCount{0};
    std::vector<std::unique_ptr<char[]>> chunks;
    std::vector<std::unique_ptr<char[]>> largeStrings;
    uint64_t largeStringBytes = 0;
    uint32_t chunkUsed = chunkSize;
};

}
