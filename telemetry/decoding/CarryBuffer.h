// The stream reader's carried bytes: heap memory while short, large-page regions once a value is long.
#pragma once

#include <cstddef>
#include <cstdint>

namespace telemetry {

// A long value's bytes are written once, front to back: in a region backed by large pages they cost a
// fault for each large page instead of one for each small page.
class CarryBuffer {
public:
    explicit CarryBuffer(size_t capacity);
    ~CarryBuffer();
    CarryBuffer(const CarryBuffer&) = delete;
    CarryBuffer& operator=(const CarryBuffer&) = delete;

    uint8_t* data() const { return bytes_; }
    size_t capacity() const { return capacity_; }
    // Room for at least `capacity` bytes, the first `kept` of them as they were. Throws std::bad_alloc.
    void grow(size_t capacity, size_t kept);

private:
    bool inRegion() const;
    void release();

    uint8_t* bytes_ = nullptr;
    size_t capacity_ = 0;
};

}
