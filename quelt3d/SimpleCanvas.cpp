// The in-memory canvas: a recycled block, zeroed at first use unless overwritten whole.
#include "quelt3d/SimpleCanvas.h"

#include "platform/d3d9/ImageMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quelt3d {

// Backs a canvas with a recycled image block and puts off the cost of zeroing it. The constructor
// records whether the block is stale, pixels() and prepareLock() clear a stale block once, and
// overwrite() waives the clearing for a writer that fills it whole.
SimpleCanvas::SimpleCanvas(std::int32_t width, std::int32_t height)
    : Canvas(width, height, std::int64_t(std::max(width, 0)) * 4)
{
    if (byteSize() == 0)
        return;
    const d3d9sw::ImageBlock block = d3d9sw::takeImageBlock(std::uint64_t(byteSize()));
    if (!block.bits)
        throw std::bad_alloc();
    pixels_ = block.bits;
    stale_ = block.stale;
}

SimpleCanvas::~SimpleCanvas() { d3d9sw::giveImageMemory(pixels_, std::uint64_t(byteSize())); }

std::uint8_t* SimpleCanvas::pixels()
{
    if (stale_)
        std::memset(pixels_, 0, std::size_t(byteSize()));
    stale_ = false;
    return pixels_;
}

std::uint8_t* SimpleCanvas::overwrite()
{
    // Dropping the flag first keeps a later pixels() or prepareLock() from zeroing what the writer
    // has put there.
    stale_ = false;
    return pixels_;
}

bool SimpleCanvas::prepareLock()
{
    if (!pixels_)
        return false;
    pixels();
    return true;
}

}
