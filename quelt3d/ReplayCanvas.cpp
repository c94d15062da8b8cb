// The replay canvas: an owned in-memory canvas behind the reading interface.
#include "quelt3d/ReplayCanvas.h"

#include "quelt3d/SimpleCanvas.h"

namespace quelt3d {

// Starting with an empty canvas keeps canvas_ set, so the accessors below can use it without a
// check.
ReplayCanvas::ReplayCanvas() { setSize(0, 0); }

ReplayCanvas::~ReplayCanvas() = default;

void ReplayCanvas::setSize(std::int32_t width, std::int32_t height)
{
    // The old canvas goes before the new one is made, so both are never held together; its locks
    // end with it.
    canvas_.reset();
    canvas_ = std::make_unique<SimpleCanvas>(width, height);
}

std::int32_t ReplayCanvas::getWidth() const { return canvas_->width(); }

std::int32_t ReplayCanvas::getHeight() const { return canvas_->height(); }

std::int64_t ReplayCanvas::getBytesPerRow() const { return canvas_->bytesPerRow(); }

bool ReplayCanvas::lockBeforeReading() { return canvas_->lock(); }

const std::uint8_t* ReplayCanvas::getData() const { return canvas_->lockedPixels(); }

void ReplayCanvas::unlockAfterReading() { canvas_->unlock(); }

}
