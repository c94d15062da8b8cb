// DataInputBuffer.h: a ring buffer of received bytes from which whole messages are read.
#pragma once

#include "telemetry/decoding/NativeObjectInput.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace NativeNolt {

// A value cut short is rolled back and read again once more bytes have arrived. Bad data, or
// bytes that find no room even after draining, break the buffer: it reads no more messages. The
// ring doubles when a single value fills it, up to kMaximumCapacity.
class DataInputBuffer final : public NativeObjectInput {
public:
    static constexpr uint32_t kMaximumCapacity = 64u << 20;

    // drain consumes what the buffer holds (it reads messages); it is called when bytes find no room.
    DataInputBuffer(NativeNoltContext* context, uint32_t capacity, std::function<void()> drain);

    uint32_t readBytes(void* destination, uint32_t n) override;
    uint32_t available() const override;

    void feed(const uint8_t* bytes, uint32_t length);
    // True when an object was read; it comes with a reference of the caller's.
    bool readMessage(RCRef<NativeObject>& message);

    bool isBroken() const { return broken_; }
    uint32_t capacity() const { return static_cast<uint32_t>(ring_.size()); }

private:
    uint32_t freeSpace() const { return capacity() - available(); }
    uint32_t append(const uint8_t* bytes, uint32_t length);
    bool readOneValue(RCRef<NativeObject>& message);
    void growRing();

    std::vector<uint8_t> ring_;
    uint32_t readPosition_ = 0;
    uint32_t writePosition_ = 0;
    bool empty_ = true;
    bool broken_ = false;
    std::function<void()> drain_;
};

}
