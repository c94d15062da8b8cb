// The canvas counter and the nesting locks.
#include "quelt3d/Canvas.h"

#include <algorithm>
#include <atomic>

namespace quelt3d {

namespace {

// Replay threads and the collapser make canvases at the same time.
std::atomic<std::uint32_t> canvasCounter{0};

}

Canvas::Canvas(std::int32_t width, std::int32_t height, std::int64_t bytesPerRow)
    : serial_(canvasCounter.fetch_add(1, std::memory_order_relaxed) + 1),
      height_(std::max(height, 0)),
      width_(std::max(width, 0)),
      bytesPerRow_(bytesPerRow)
{
}

Canvas::~Canvas() = default;

bool Canvas::lock()
{
    if (lockCount_ == 0) {
        lockedRect_ = Rect{0, width_, 0, height_};
        if (width_ == 0 || height_ == 0 || !prepareLock())
            return false;
    }
    ++lockCount_;
    return true;
}

void Canvas::unlock()
{
    if (lockCount_ == 0)
        return;
    if (lockCount_ == 1)
        endLock();
    --lockCount_;
}

}
