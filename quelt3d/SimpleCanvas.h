// A zeroed in-memory image of 4-byte pixels, rows of width x 4 bytes, top row first, with nesting read locks.
#pragma once

#include <cstdint>
#include <memory>

namespace quelt3d {

class SimpleCanvas {
public:
    // Negative sizes make an empty canvas.
    SimpleCanvas(std::int32_t width, std::int32_t height);
    SimpleCanvas(const SimpleCanvas&) = delete;
    SimpleCanvas& operator=(const SimpleCanvas&) = delete;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int64_t bytesPerRow() const { return std::int64_t(width_) * 4; }
    std::int64_t byteSize() const { return bytesPerRow() * height_; }
    std::uint8_t* pixels() { return pixels_.get(); }

    // False, and no lock taken, for an empty canvas.
    bool lock();
    void unlock();
    const std::uint8_t* lockedPixels() const { return lockCount_ > 0 ? pixels_.get() : nullptr; }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::unique_ptr<std::uint8_t[]> pixels_;
    std::int32_t lockCount_ = 0;
};

}
