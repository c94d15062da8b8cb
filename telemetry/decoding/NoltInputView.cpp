// NoltInputView.cpp: the reads that cross from the carried tail into the new block or run short.
#include "telemetry/decoding/NoltInputView.h"

#include <cstring>

namespace telemetry {

bool NoltInputView::nextSegment()
{
    if (at_.at != at_.end)
        return true;
    if (!at_.inCarry() || at_.next == at_.nextEnd)
        return false;
    // A null next marks the carry as used up, so inCarry() turns false and no further step is
    // possible.
    at_ = {at_.next, at_.nextEnd, nullptr, nullptr};
    return true;
}

uint8_t NoltInputView::readByteSlow()
{
    if (!nextSegment())
        throw BufferEmpty{1};
    return *at_.at++;
}

int32_t NoltInputView::readU29Slow()
{
    return decodeU29Bytewise(*this);
}

double NoltInputView::readDoubleSlow()
{
    uint8_t bytes[8];
    // Checked before a byte is taken: with 3 carried and 2 new bytes, missing is 3.
    if (available() < sizeof bytes)
        throw BufferEmpty{sizeof bytes - available()};
    for (uint8_t& byte : bytes)
        byte = readByte();
    return loadBigEndianDouble(bytes);
}

const uint8_t* NoltInputView::readRunSlow(size_t n, std::vector<uint8_t>& scratch)
{
    if (available() < n)
        throw BufferEmpty{n - available()};
    // With the carry used up, the whole run lies in the block, as the check above ensures, so the
    // repeated readRun() returns it in place.
    if (at_.at == at_.end) {
        nextSegment();
        return readRun(n, scratch);
    }
    if (scratch.size() < n)
        scratch.resize(n);
    // For n = 10 with 4 bytes left in the carry, 4 are copied here and 6 from the block.
    const size_t head = size_t(at_.end - at_.at);
    std::memcpy(scratch.data(), at_.at, head);
    at_ = {at_.next, at_.nextEnd, nullptr, nullptr};
    std::memcpy(scratch.data() + head, at_.at, n - head);
    at_.at += n - head;
    return scratch.data();
}

}
