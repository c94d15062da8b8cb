// Owner of the pool's texts: short strings packed into fixed chunks, long ones in blocks of their own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace telemetry {

class StringStorage {
public:
    static constexpr uint32_t chunkSize = 100000;
    static constexpr uint32_t largeStringLength = 10000;

    StringStorage();

    // Longer texts are not stored.
    static constexpr uint64_t maxLength = UINT32_MAX;

    // Stores a zero-terminated copy of text, kept with its length and hash, at an address that never
    // changes; returns its index. Readers may call at() and count() while one writer appends: the index
    // table never moves.
    uint32_t append(std::string_view text, uint32_t hash);
    void clear();

    const char* at(uint32_t index) const { return entry(index).text; }
    uint32_t hashAt(uint32_t index) const { return entry(index).hash; }
    // Whether the text at index is text, whose hash is hash: the hash and length first, then the bytes.
    bool holds(uint32_t index, uint32_t hash, std::string_view text) const
    {
        const Entry& stored = entry(index);
        return stored.hash == hash && stored.length == text.size()
               && (text.empty() || std::memcmp(stored.text, text.data(), text.size()) == 0);
    }
    uint32_t count() const { return stringCount.load(std::memory_order_acquire); }
    uint64_t memoryUse() const;

private:
    struct Entry {
        const char* text;
        uint32_t length;
        uint32_t hash;
    };

    // The index lies in blocks that double: block b holds the indices from firstIndexBlock * (2^b - 1) on,
    // so a pool of a few names touches a small block, and the block table has a fixed size and never moves.
    static constexpr uint32_t firstIndexBlockBits = 10;
    static constexpr uint32_t firstIndexBlock = 1u << firstIndexBlockBits;
    static constexpr uint32_t indexBlockCount = 32 - firstIndexBlockBits;

    // Index + firstIndexBlock lies in [firstIndexBlock << b, firstIndexBlock << (b + 1)) for block b.
    static uint32_t indexBlockOf(uint64_t shifted)
    {
        return 63 - uint32_t(__builtin_clzll(shifted)) - firstIndexBlockBits;
    }
    const Entry& entry(uint32_t index) const
    {
        const uint64_t shifted = uint64_t(index) + firstIndexBlock;
        const uint32_t block = indexBlockOf(shifted);
        return indexBlocks[block][shifted - (uint64_t(firstIndexBlock) << block)];
    }
    void addIndex(const char* text, uint32_t length, uint32_t hash);

    std::array<std::unique_ptr<Entry[]>, indexBlockCount> indexBlocks;
    std::atomic<uint32_t> stringCount{0};
    std::vector<std::unique_ptr<char[]>> chunks;
    std::vector<std::unique_ptr<char[]>> largeStrings;
    uint64_t largeStringBytes = 0;
    uint32_t chunkUsed = chunkSize;
};

}
