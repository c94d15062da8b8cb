// NoltU29.h: decoding of the Nolt 3 variable-length integer, shared by the reader's inputs.
#pragma once

#include <cstdint>

namespace telemetry {

inline int32_t signExtendedU29(uint32_t value)
{
    return int32_t(value & 0x10000000u ? value | 0xe0000000u : value);
}

// Needs at least 4 readable bytes at `p`; advances `p` past the integer.
[[gnu::always_inline]] inline int32_t decodeU29(const uint8_t*& p)
{
    uint32_t value = p[0] & 0x7fu;
    if ((p[0] & 0x80u) == 0) {
        p += 1;
        return int32_t(value);
    }
    value = (value << 7) | (p[1] & 0x7fu);
    if ((p[1] & 0x80u) == 0) {
        p += 2;
        return int32_t(value);
    }
    value = (value << 7) | (p[2] & 0x7fu);
    if ((p[2] & 0x80u) == 0) {
        p += 3;
        return int32_t(value);
    }
    value = (value << 8) | p[3];
    p += 4;
    return signExtendedU29(value);
}

// One byte at a time, for inputs near their end: `Input` supplies readByte().
template <class Input>
[[gnu::always_inline]] inline int32_t decodeU29Bytewise(Input& input)
{
    uint32_t value = 0;
    for (int i = 0; i < 3; ++i) {
        const uint8_t byte = input.readByte();
        value = (value << 7) | (byte & 0x7fu);
        if ((byte & 0x80u) == 0)
            return int32_t(value);
    }
    return signExtendedU29((value << 8) | input.readByte());
}

}
