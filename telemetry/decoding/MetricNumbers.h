// MetricNumbers.h: how the parser targets turn decoded integers and doubles into their members' types.
#pragma once

#include "telemetry/decoding/DoubleConversion.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace telemetry {

// A 64-bit member given as an integer.
inline uint64_t signExtended(int32_t value)
{
    return static_cast<uint64_t>(static_cast<int64_t>(value));
}

// A 64-bit time, delta or span given as a double: from 2^63 up taken as unsigned, below that
// truncated toward zero as a signed value whose bits are kept.
inline uint64_t unsignedFromDouble(double value)
{
    return NativeNolt::doubleToUInt64(value);
}

// A 32-bit coordinate given as a double: truncated toward zero, saturated at the 32-bit range.
inline int32_t truncatedInt32(double value)
{
    const int64_t truncated = NativeNolt::doubleToInt64(value);
    if (truncated > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (truncated < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(truncated);
}

// A 32-bit field given as a double: truncated toward zero, then cut to its low 32 bits.
inline uint32_t low32BitsOf(double value)
{
    return NativeNolt::doubleToUInt32Bits(value);
}

inline uint64_t bitsOf(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}
