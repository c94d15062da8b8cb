// An in-memory image of 4-byte pixels, rows of width x 4 bytes, top row first, with nesting read locks; its memory,
// recycled from earlier canvases and images, reads zero unless a writer overwrote it whole.
#pragma once

#include <cstdint>

namespace quelt3d {

class SimpleCanvas {
public:
    // Negative sizes make an empty canvas.
    SimpleCanvas(std::int32_t width, std::int32_t height);
    SimpleCanvas(const SimpleCanvas&) = delete;
    SimpleCanvas& operator=(const SimpleCanvas&) = delete;
    ~SimpleCanvas();

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int64_t bytesPerRow() const { return std::int64_t(width_) * 4; }
    std::int64_t byteSize() const { return bytesPerRow() * height_; }
    // The pixels as any reader sees them: zero until written.
    std::uint8_t* pixels();
    // The pixels for a writer that writes every byte before the canvas is read or locked: memory left by an earlier
    // user is not zeroed first. Null for an empty canvas.
    std::uint8_t* overwrite();

    // False, and no lock taken, for an empty canvas.
    bool lock();
    void unlock();
    const std::uint8_t* lockedPixels() const { return lockCount_ > 0 ? pixels_ : nullptr; }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::uint8_t* pixels_ = nullptr;
    bool stale_ = false;  // holds what an earlier user left
    std::int32_t lockCount_ = 0;
};

}
