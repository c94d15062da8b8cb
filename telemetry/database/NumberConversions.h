// Saturating conversions of peer-supplied numbers: doubles to integers, decimal text, sums.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace telemetry {

// NaN and negative values give 0; values beyond the type's range give its maximum.
template <typename Unsigned>
Unsigned saturatingUnsigned(double value)
{
    static_assert(std::is_unsigned_v<Unsigned>, "an unsigned target");
    if (!(value > 0))
        return 0;
    // The maximum plus one is a power of two and so exact as a double.
    constexpr double limit = double(std::numeric_limits<Unsigned>::max() / 2 + 1) * 2.0;
    if (value >= limit)
        return std::numeric_limits<Unsigned>::max();
    return Unsigned(value);
}

inline uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

inline uint64_t saturatingSubtract(uint64_t a, uint64_t b)
{
    return a < b ? 0 : a - b;
}

// Reads like the C library's decimal conversion (blanks, a sign, digits) from text up to `end`,
// saturating at the 32-bit range instead of overflowing. Leaves `text` after the digits read.
inline int32_t readDecimalInt32(const char*& text, const char* end)
{
    while (text != end && (*text == ' ' || (*text >= '\t' && *text <= '\r')))
        ++text;
    bool negative = false;
    if (text != end && (*text == '+' || *text == '-'))
        negative = *text++ == '-';
    const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    for (; text != end && *text >= '0' && *text <= '9'; ++text)
        if (magnitude < limit)
            magnitude = std::min<int64_t>(limit, magnitude * 10 + (*text - '0'));
    return int32_t(negative ? -magnitude : magnitude);
}

}
