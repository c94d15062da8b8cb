// Block source: heap blocks until a store outgrows one large page, then blocks carved from regions.
#include "telemetry/database/BlockSource.h"

#include "platform/largepages/LargePages.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace telemetry {

namespace {

using platform::largePageBytes;

// Regions grow with the store, each at most this large, so an idle tail stays small beside it.
constexpr std::size_t maxRegionBytes = std::size_t(64) << 20;

// Rounds up to whole large pages: 1 byte becomes one page, and an exact multiple stays as it is.
std::size_t roundUpToLargePage(std::size_t bytes)
{
    return (bytes + largePageBytes - 1) / largePageBytes * largePageBytes;
}

}

BlockSource::BlockSource(BlockSource&& other) noexcept
    : blockBytes_(other.blockBytes_), heapBlocks_(std::move(other.heapBlocks_)), regions_(std::move(other.regions_)),
      regionUsed_(other.regionUsed_), handedOut_(other.handedOut_)
{
    // The source is left owning nothing and with its counters at 0, so its destructor frees no
    // block twice and it can start again from the heap.
    other.heapBlocks_.clear();
    other.regions_.clear();
    other.regionUsed_ = other.handedOut_ = 0;
}

BlockSource& BlockSource::operator=(BlockSource&& other) noexcept
{
    if (this != &other) {
        // Frees this store's own blocks and zeroes its counters first, so the swaps below hand the
        // other source empty lists and zeros.
        releaseAll();
        blockBytes_ = other.blockBytes_;
        std::swap(heapBlocks_, other.heapBlocks_);
        std::swap(regions_, other.regions_);
        std::swap(regionUsed_, other.regionUsed_);
        std::swap(handedOut_, other.handedOut_);
    }
    return *this;
}

void* BlockSource::allocate()
{
    // Tests the bytes handed out before this block, so the block that crosses the one-page mark
    // still comes from the heap.
    void* block = handedOut_ < largePageBytes ? allocateFromHeap(blockBytes_) : allocateFromRegion();
    handedOut_ += blockBytes_;
    return block;
}

void* BlockSource::allocateSmall(std::size_t bytes)
{
    return allocateFromHeap(bytes);
}

void* BlockSource::allocateFromHeap(std::size_t bytes)
{
    // Room is made before malloc, so push_back cannot throw and lose the new block.
    heapBlocks_.reserve(heapBlocks_.size() + 1);
    void* block = std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    heapBlocks_.push_back(block);
    return block;
}

void* BlockSource::allocateFromRegion()
{
    // Only the last region is carved; a tail too short for one more block stays unused.
    if (regions_.empty() || regionUsed_ + blockBytes_ > regions_.back().bytes)
        addRegion();
    void* block = regions_.back().start + regionUsed_;
    regionUsed_ += blockBytes_;
    return block;
}

void BlockSource::addRegion()
{
    // A new region is as large as all blocks so far, so the store roughly doubles, but holds at
    // least one block and stops at the maximum: after 200 MiB in 1 MiB blocks it is 64 MiB.
    const std::size_t wanted = std::min(std::max(handedOut_, blockBytes_), std::max(maxRegionBytes, blockBytes_));
    const std::size_t bytes = roundUpToLargePage(wanted);
    // As for heap blocks, the entry is reserved before mapping so that a mapped region cannot be
    // lost.
    regions_.reserve(regions_.size() + 1);
    void* start = platform::mapLargePageRegion(bytes);
    if (!start)
        throw std::bad_alloc();
    regions_.push_back({static_cast<unsigned char*>(start), bytes});
    regionUsed_ = 0;
}

void BlockSource::releaseAll() noexcept
{
    for (void* block : heapBlocks_)
        std::free(block);
    for (const Region& region : regions_)
        platform::unmapLargePageRegion(region.start, region.bytes);
    // Emptying the lists makes a second call harmless, as when the destructor runs after an
    // explicit release.
    heapBlocks_.clear();
    regions_.clear();
    regionUsed_ = handedOut_ = 0;
}

}
