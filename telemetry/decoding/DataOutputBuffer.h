// DataOutputBuffer.h: a writer that buffers its bytes and hands them to a sink.
#pragma once

#include "telemetry/decoding/NativeObjectOutput.h"

#include <cstdint>
#include <vector>

namespace NativeNolt {

class DataOutputSink {
public:
    virtual ~DataOutputSink() = default;
    virtual void take(const uint8_t* bytes, uint32_t length) = 0;
};

// Clears the context's object references after every top-level value; strings and traits run on.
class DataOutputBuffer final : public NativeObjectOutput {
public:
    static constexpr uint32_t kMinimumCapacity = 256;

    DataOutputBuffer(NativeNoltContext* context, DataOutputSink& sink, uint32_t capacity);

    void writeBytes(const void* bytes, uint32_t length) override;
    void endMessage() override;

    void flush();
    void setCapacity(uint32_t capacity);

    uint32_t capacity() const { return static_cast<uint32_t>(buffer_.size()); }
    uint32_t used() const { return used_; }

private:
    DataOutputSink& sink_;
    std::vector<uint8_t> buffer_;
    uint32_t used_ = 0;
};

}
