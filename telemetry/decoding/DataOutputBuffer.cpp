// DataOutputBuffer.cpp: buffering, flushing and resizing of a sink-bound writer.
#include "telemetry/decoding/DataOutputBuffer.h"

#include "telemetry/decoding/NativeNoltContext.h"
#include "telemetry/decoding/ReferenceTable.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace NativeNolt {

// Collects written bytes in buffer_ and passes them to the sink when the next write doesn't fit or
// flush() is called. The destructor is not a flush, so the owner calls flush() before letting the
// writer go.
DataOutputBuffer::DataOutputBuffer(NativeNoltContext* context, DataOutputSink& sink, uint32_t capacity)
    : NativeObjectOutput(context), sink_(sink), buffer_(capacity)
{
}

void DataOutputBuffer::writeBytes(const void* bytes, uint32_t length)
{
    if (capacity() - used_ >= length) {
        std::memcpy(buffer_.data() + used_, bytes, length);
        used_ += length;
        return;
    }
    // Earlier bytes go out first, which keeps the stream in order even when a write larger than
    // the buffer goes straight to the sink.
    flush();
    if (length > capacity()) {
        sink_.take(static_cast<const uint8_t*>(bytes), length);
        return;
    }
    std::memcpy(buffer_.data(), bytes, length);
    used_ = length;
}

void DataOutputBuffer::endMessage()
{
    context()->referenceTable->clearObjects();
}

void DataOutputBuffer::flush()
{
    if (used_ == 0)
        return;
    // Reset before the call, so bytes aren't handed over twice if take() throws.
    const uint32_t length = std::exchange(used_, 0);
    sink_.take(buffer_.data(), length);
}

void DataOutputBuffer::setCapacity(uint32_t capacity)
{
    const uint32_t grown = std::max(capacity, kMinimumCapacity);
    // Flushing leaves used_ at 0, so the copy below fits: with 300 bytes used, a request for 100
    // gives 256 and flushes first.
    if (grown <= used_)
        flush();
    std::vector<uint8_t> buffer(grown);
    std::memcpy(buffer.data(), buffer_.data(), used_);
    buffer_.swap(buffer);
}

}
