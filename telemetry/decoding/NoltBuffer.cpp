// NoltBuffer.cpp: reading from and writing to a NoltBuffer's bytes.
#include "telemetry/decoding/NoltBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace NativeNolt {

NoltBuffer::NoltBuffer(NativeNoltContext* context) : NativeObjectInput(context), NativeObjectOutput(context) {}

// Reading starts at the end, so available() is 0 until setReadPosition() moves back; the vector
// constructor below starts at byte 0 instead.
NoltBuffer::NoltBuffer(NativeNoltContext* context, const uint8_t* bytes, uint32_t length)
    : NativeObjectInput(context), NativeObjectOutput(context), external_(bytes), length_(length),
      readPosition_(length), writePosition_(length)
{
}

// owned_ is declared before length_, so its size is taken after the move has filled it.
NoltBuffer::NoltBuffer(NativeNoltContext* context, std::vector<uint8_t> bytes)
    : NativeObjectInput(context), NativeObjectOutput(context), owned_(std::move(bytes)),
      length_(static_cast<uint32_t>(owned_.size())), writePosition_(length_)
{
}

NoltBuffer* NoltBuffer::copyOf(NativeNoltContext* context, const uint8_t* bytes, uint32_t length)
{
    auto* buffer = new NoltBuffer(context);
    buffer->writeBytes(bytes, length);
    return buffer;
}

void NoltBuffer::setContext(NativeNoltContext* context)
{
    NativeObjectInput::setContext(context);
    NativeObjectOutput::setContext(context);
}

uint32_t NoltBuffer::available() const
{
    // setReadPosition() takes any position; past the end the plain difference would wrap to a huge
    // count.
    return readPosition_ < length_ ? length_ - readPosition_ : 0;
}

uint32_t NoltBuffer::readBytes(void* destination, uint32_t n)
{
    const uint32_t count = std::min(n, available());
    if (count > 0)
        std::memcpy(destination, bytes() + readPosition_, count);
    readPosition_ += count;
    return count;
}

void NoltBuffer::writeBytes(const void* source, uint32_t n)
{
    if (n == 0)
        return;
    // Summed in 64 bits, so a write ending beyond UINT32_MAX is seen and dropped whole rather than
    // wrapping.
    const uint64_t end = uint64_t{writePosition_} + n;
    if (external_ || end > UINT32_MAX)
        return;
    // The vector's size is the room, length_ the bytes written: one-byte writes to an empty buffer
    // grow it to 2, then 6.
    if (end >= owned_.size())
        owned_.resize(std::max<uint64_t>(end, owned_.size() * 2 + 2));
    std::memcpy(owned_.data() + writePosition_, source, n);
    writePosition_ = static_cast<uint32_t>(end);
    length_ = std::max(length_, writePosition_);
}

}
