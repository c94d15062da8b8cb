// DoubleConversion.h: conversions of decoded doubles to integers, defined for every double.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace NativeNolt {

// Truncates toward zero; NaN gives 0 and out-of-range values saturate.
inline int64_t doubleToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Values from 2^63 up are taken as unsigned; negative values wrap as their 64-bit pattern.
inline uint64_t doubleToUInt64(double value)
{
    constexpr double twoTo63 = 9223372036854775808.0;
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    if (value >= twoTo63)
        return static_cast<uint64_t>(value - twoTo63) + (uint64_t{1} << 63);
    return static_cast<uint64_t>(doubleToInt64(value));
}

// The low 32 bits of the truncated value.
inline uint32_t doubleToUInt32Bits(double value)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(doubleToInt64(value)));
}

}
