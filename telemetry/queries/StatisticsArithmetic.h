// Category indices and the wrapping and saturating arithmetic of the statistics records.
#pragma once

#include "telemetry/database/NumberConversions.h"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace telemetry {

// Rule values number categories from 1; category v lives at index v - 1. Values below 1 name none.
constexpr uint32_t noCategory = UINT32_MAX;

inline uint32_t categoryIndex(int32_t value)
{
    return value >= 1 ? uint32_t(value - 1) : noCategory;
}

// Signed 32-bit category sums wrap as two's complement instead of overflowing.
inline void addWrapping(int32_t& sum, uint32_t amount)
{
    sum = int32_t(uint32_t(sum) + amount);
}

inline void subtractWrapping(int32_t& sum, uint32_t amount)
{
    sum = int32_t(uint32_t(sum) - amount);
}

// NaN and negative values give 0; values beyond the type give its maximum.
template <typename Signed>
Signed saturatingNonNegative(double value)
{
    using Unsigned = std::make_unsigned_t<Signed>;
    const Unsigned converted = saturatingUnsigned<Unsigned>(value);
    constexpr Unsigned largest = Unsigned(std::numeric_limits<Signed>::max());
    return Signed(converted < largest ? converted : largest);
}

}
