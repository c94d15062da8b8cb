// Bisection over the indices of a store whose keys ascend.
#pragma once

#include <cstdint>

namespace telemetry {

// First index in [first, end) for which before(index) is false, end when none; before holds for a
// leading run of indices only.
template <typename Before>
uint32_t partitionPoint(uint32_t first, uint32_t end, Before before)
{
    while (first < end) {
        const uint32_t middle = first + (end - first) / 2;
        if (before(middle))
            first = middle + 1;
        else
            end = middle;
    }
    return first;
}

// First index in [first, end) whose key is not below t, end when none; keys ascend.
template <typename KeyOf>
uint32_t firstNotBelow(uint32_t first, uint32_t end, uint64_t t, KeyOf keyOf)
{
    return partitionPoint(first, end, [&](uint32_t i) { return keyOf(i) < t; });
}

}
