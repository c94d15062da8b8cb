// The in-memory canvas: a zeroed buffer and its lock count.
#include "quelt3d/SimpleCanvas.h"

#include <algorithm>

namespace quelt3d {

SimpleCanvas::SimpleCanvas(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0))
{
    if (width_ > 0 && height_ > 0)
        pixels_.reset(new std::uint8_t[std::size_t(byteSize())]());
}

bool SimpleCanvas::lock()
{
    if (!pixels_)
        return false;
    ++lockCount_;
    return true;
}

void SimpleCanvas::unlock()
{
    if (lockCount_ > 0)
        --lockCount_;
}

}
