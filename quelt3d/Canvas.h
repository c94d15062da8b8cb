// An image of pixels behind virtual operations: numbered from a process-wide counter, read under nesting locks.
#pragma once

#include <cstdint>

namespace quelt3d {

class Canvas {
public:
    // The rectangle a lock covers: columns left to right and rows top to bottom, both ends excluded.
    struct Rect {
        std::int32_t left = 0;
        std::int32_t right = 0;
        std::int32_t top = 0;
        std::int32_t bottom = 0;
    };

    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The virtual operations in their order. This system uses the byte size, the row order and the two lock
    // operations; the values, capabilities and the hook give what every canvas here gives.
    virtual ~Canvas();
    virtual std::int32_t firstValue() const { return 0; }
    // Bytes per row times height.
    virtual std::int64_t byteSize() const { return bytesPerRow_ * height_; }
    virtual bool firstCapability() const = 0;
    // Whether the last row is stored first.
    virtual bool rowsBottomUp() const { return false; }
    virtual bool secondCapability() const { return true; }
    virtual void hook() {}
    // Called by the first of nesting locks: whether there are pixels to read.
    virtual bool prepareLock() { return pixels_ != nullptr; }
    // Called when the last of nesting locks ends.
    virtual void endLock() {}
    virtual bool thirdCapability() const { return false; }
    virtual std::int32_t secondValue() const { return 0; }
    virtual std::int32_t thirdValue() const { return 0; }
    virtual std::int32_t fourthValue() const { return 0; }
    virtual std::int32_t fifthValue() const { return 0; }

    // Taken from the counter when the canvas was made; each canvas's is one more than the one made before it.
    std::uint32_t serial() const { return serial_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t planeCount() const { return 1; }
    std::int64_t bytesPerRow() const { return bytesPerRow_; }

    // False, with no lock taken, for an empty image or one without pixels; locks nest, the first covering the
    // whole image.
    bool lock();
    void unlock();
    std::int32_t lockCount() const { return lockCount_; }
    const Rect& lockedRect() const { return lockedRect_; }
    // The pixels while locked, else null.
    const std::uint8_t* lockedPixels() const { return lockCount_ > 0 ? pixels_ : nullptr; }

protected:
    // Negative sizes make an empty image; the pixels are the subclass's to set.
    Canvas(std::int32_t width, std::int32_t height, std::int64_t bytesPerRow);

    std::uint8_t* pixels_ = nullptr;

private:
    const std::uint32_t serial_;
    const std::int32_t height_;
    const std::int32_t width_;
    const std::int64_t bytesPerRow_;
    Rect lockedRect_;
    std::int32_t lockCount_ = 0;
};

}
