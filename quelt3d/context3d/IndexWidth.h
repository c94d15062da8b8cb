// The width index buffers hold their indices in: 16 bits until an upload carries an index only 32 bits can hold.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quelt3d::Context3D {

inline bool NeedsWideIndices(const std::uint32_t* indices, std::int32_t count)
{
    return std::any_of(indices, indices + std::max(count, 0), [](std::uint32_t index) { return index > 0xffff; });
}

// Writes `count` indices at `to`: whole into a buffer of 32-bit indices, cut to 16 bits into another.
template <class Index>
void WriteIndices(const Index* indices, std::int32_t count, void* to, bool wide)
{
    if (wide)
        std::copy(indices, indices + count, static_cast<std::uint32_t*>(to));
    else
        std::transform(indices, indices + count, static_cast<std::uint16_t*>(to),
            [](Index index) { return std::uint16_t(index); });
}

}
