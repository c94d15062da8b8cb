// Span durations in 32 bits: microseconds below 2^31, else milliseconds flagged by bit 31.
#pragma once

#include <cstdint>

namespace telemetry {

constexpr uint32_t millisecondFlag = 0x80000000u;

// Durations beyond (2^31 - 1) ms saturate to all ones instead of wrapping.
inline uint32_t encodeDuration(uint64_t microseconds)
{
    if (microseconds < millisecondFlag)
        return uint32_t(microseconds);
    const double milliseconds = double(microseconds) / 1000.0 + 0.5;
    if (milliseconds >= double(millisecondFlag))
        return ~uint32_t(0);
    return uint32_t(milliseconds) | millisecondFlag;
}

inline uint64_t decodeDuration(uint32_t word)
{
    if (word & millisecondFlag)
        return uint64_t(word & ~millisecondFlag) * 1000;
    return word;
}

}
