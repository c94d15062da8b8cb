// Blocks of one size for a growing store: from the heap while it is small, then from large-page regions.
#pragma once

#include <cstddef>
#include <vector>

namespace telemetry {

class BlockSource {
public:
    explicit BlockSource(std::size_t blockBytes) : blockBytes_(blockBytes) {}
    ~BlockSource() { releaseAll(); }
    BlockSource(const BlockSource&) = delete;
    BlockSource& operator=(const BlockSource&) = delete;
    BlockSource(BlockSource&& other) noexcept;
    BlockSource& operator=(BlockSource&& other) noexcept;

    // A block of blockBytes that stays put until releaseAll, its bytes not set: its user zeroes what it
    // takes into use, so untouched pages cost nothing. Throws std::bad_alloc.
    void* allocate();
    // A heap block of `bytes`, for a store's first blocks that are smaller than its others; kept until releaseAll
    // and not counted towards the switch to large-page regions. Throws std::bad_alloc.
    void* allocateSmall(std::size_t bytes);
    // Frees every block handed out so far.
    void releaseAll() noexcept;

private:
    struct Region {
        unsigned char* start;
        std::size_t bytes;
    };

    void* allocateFromHeap(std::size_t bytes);
    void* allocateFromRegion();
    void addRegion();

    std::size_t blockBytes_;
    std::vector<void*> heapBlocks_;
    std::vector<Region> regions_;
    std::size_t regionUsed_ = 0;
    std::size_t handedOut_ = 0;
};

}
