// NoltBuffer.h: a byte buffer that is at once a reader of its bytes and a writer to them.
#pragma once

#include "telemetry/decoding/NativeObjectInput.h"
#include "telemetry/decoding/NativeObjectOutput.h"
#include "telemetry/decoding/RCObj.h"

#include <cstdint>
#include <vector>

namespace NativeNolt {

class NoltBuffer final : public RCObj, public NativeObjectInput, public NativeObjectOutput {
public:
    // Empty, over storage of its own that grows.
    explicit NoltBuffer(NativeNoltContext* context);
    // Over external bytes it does not own; writes to it are dropped.
    NoltBuffer(NativeNoltContext* context, const uint8_t* bytes, uint32_t length);
    // Owns these bytes.
    NoltBuffer(NativeNoltContext* context, std::vector<uint8_t> bytes);
    // Owns a copy of the bytes.
    static NoltBuffer* copyOf(NativeNoltContext* context, const uint8_t* bytes, uint32_t length);

    uint32_t readBytes(void* destination, uint32_t n) override;
    uint32_t available() const override;
    void writeBytes(const void* bytes, uint32_t length) override;

    const uint8_t* bytes() const { return external_ ? external_ : owned_.data(); }
    uint32_t length() const { return length_; }
    bool ownsBytes() const { return external_ == nullptr; }

    uint32_t readPosition() const { return readPosition_; }
    void setReadPosition(uint32_t position) { readPosition_ = position; }
    uint32_t writePosition() const { return writePosition_; }
    void setWritePosition(uint32_t position) { writePosition_ = position; }

    // Both sides move to another context (a NoltArray gives its buffers its own).
    void setContext(NativeNoltContext* context);

private:
    std::vector<uint8_t> owned_;
    const uint8_t* external_ = nullptr;
    uint32_t length_ = 0;
    uint32_t readPosition_ = 0;
    uint32_t writePosition_ = 0;
};

}
