// NoltInputView.cpp: multi-byte primitive reads across the carried tail and the new block.
#include "telemetry/decoding/NoltInputView.h"

#include <cstring>

namespace telemetry {

int32_t NoltInputView::readU29Bytewise()
{
    uint32_t value = 0;
    for (int i = 0; i < 3; ++i) {
        const uint8_t byte = readByte();
        value = (value << 7) | (byte & 0x7fu);
        if ((byte & 0x80u) == 0)
            return static_cast<int32_t>(value);
    }
    value = (value << 8) | readByte();
    if (value & 0x10000000u)
        value |= 0xe0000000u;
    return static_cast<int32_t>(value);
}

double NoltInputView::readDouble()
{
    if (available() < 8)
        throw BufferEmpty{8 - available()};
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | readByte();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const uint8_t* NoltInputView::readRun(size_t n, std::vector<uint8_t>& scratch)
{
    if (available() < n)
        throw BufferEmpty{n - available()};
    const uint8_t* run;
    if (at_.carryLeft != 0 && at_.carryLeft >= n) {
        run = at_.carry;
        at_.carry += n;
        at_.carryLeft -= n;
    } else if (at_.carryLeft == 0) {
        run = at_.data;
        at_.data += n;
        at_.dataLeft -= n;
    } else {
        if (scratch.size() < n)
            scratch.resize(n);
        const size_t head = at_.carryLeft;
        std::memcpy(scratch.data(), at_.carry, head);
        std::memcpy(scratch.data() + head, at_.data, n - head);
        at_.carry += head;
        at_.carryLeft = 0;
        at_.data += n - head;
        at_.dataLeft -= n - head;
        run = scratch.data();
    }
    return run;
}

}
