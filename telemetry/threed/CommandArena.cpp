// Command arena: aligned pieces of heap chunks, large blocks apart, and the accounting of both.
#include "telemetry/threed/CommandArena.h"

#include <limits>
#include <new>

namespace telemetry {

namespace {

std::unique_ptr<std::byte[]> takeFromHeap(std::uint64_t length)
{
    // Where size_t is narrower than 64 bits, the cast below would cut the length short and return
    // too small a block.
    if (length > std::numeric_limits<std::size_t>::max())
        throw std::bad_alloc();
    return std::unique_ptr<std::byte[]>(new std::byte[static_cast<std::size_t>(length)]);
}

}

CommandArena::CommandArena()
{
    reset();
}

CommandArena::~CommandArena() = default;

void CommandArena::reset()
{
    largeBlocks_.clear();
    chunks_.clear();
    fill_ = chunkSize;
    reserved_ = 0;
    wasted_ = 0;
}

void* CommandArena::allocate(std::uint64_t length)
{
    if (length >= largeRequest)
        return allocateLarge(length);
    // Rounds up to the next multiple of the alignment: with an alignment of 8, a fill_ of 13 gives
    // a start of 16.
    const std::uint64_t start = (fill_ + alignment - 1) & ~(alignment - 1);
    // Testing start against chunkSize first keeps the unsigned subtraction from wrapping.
    if (chunks_.empty() || start > chunkSize || length > chunkSize - start) {
        startChunk();
        // Always fits, since lengths of largeRequest or more went to allocateLarge.
        fill_ = length;
        return chunks_.back().get();
    }
    fill_ = start + length;
    return chunks_.back().get() + start;
}

void* CommandArena::allocateLarge(std::uint64_t length)
{
    largeBlocks_.push_back(takeFromHeap(length));
    reserved_ += length;
    return largeBlocks_.back().get();
}

void CommandArena::startChunk()
{
    // Must precede the reset of fill_; the first chunk adds 0 because fill_ then equals chunkSize.
    wasted_ += chunkSize - fill_;
    chunks_.push_back(takeFromHeap(chunkSize));
    reserved_ += chunkSize;
    fill_ = 0;
}

}
