// NoltInputView.h: the reader's input, a carried tail followed by a new block, and its primitive reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace telemetry {

// Raised when the input holds fewer bytes than a read needs; never leaves NoltStreamReader::feed.
struct BufferEmpty {
    size_t missing;  // how many more bytes the read needs
};

class NoltInputView {
public:
    struct Position {
        const uint8_t* carry;
        size_t carryLeft;
        const uint8_t* data;
        size_t dataLeft;
    };

    void reset(const uint8_t* carry, size_t carryLength, const uint8_t* data, size_t dataLength)
    {
        at_ = {carry, carryLength, data, dataLength};
    }

    const Position& position() const { return at_; }
    size_t available() const { return at_.carryLeft + at_.dataLeft; }

    uint8_t readByte()
    {
        if (at_.carryLeft != 0) {
            --at_.carryLeft;
            return *at_.carry++;
        }
        if (at_.dataLeft != 0) {
            --at_.dataLeft;
            return *at_.data++;
        }
        throw BufferEmpty{1};
    }

    // The Nolt 3 variable-length integer, sign-extended from 29 bits.
    int32_t readU29()
    {
        if (at_.carryLeft != 0 || at_.dataLeft < 4)
            return readU29Bytewise();
        const uint8_t* p = at_.data;
        uint32_t value = p[0] & 0x7fu;
        size_t used = 1;
        if (p[0] & 0x80u) {
            value = (value << 7) | (p[1] & 0x7fu);
            ++used;
            if (p[1] & 0x80u) {
                value = (value << 7) | (p[2] & 0x7fu);
                ++used;
                if (p[2] & 0x80u) {
                    value = (value << 8) | p[3];
                    ++used;
                    if (value & 0x10000000u)
                        value |= 0xe0000000u;
                }
            }
        }
        at_.data += used;
        at_.dataLeft -= used;
        return static_cast<int32_t>(value);
    }
    // 8 bytes, big-endian IEEE 754.
    double readDouble();
    // n bytes in place when they lie in one segment, else assembled in `scratch`.
    const uint8_t* readRun(size_t n, std::vector<uint8_t>& scratch);

private:
    int32_t readU29Bytewise();

    Position at_{};
};

}
