// A stable merge sort of positions that stays within its range whatever the comparison answers, so that a
// comparison that is no ordering (always true, random) yields some order instead of reading past the ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace qelui::controls {

// The positions 0..count-1 in the order less gives, equal ones in their old order. An exception from less leaves
// the function without a result.
template <typename Less>
std::vector<size_t> StableOrder(size_t count, Less&& less)
{
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    std::vector<size_t> merged(count);
    for (size_t width = 1; width < count; width *= 2) {
        for (size_t low = 0; low < count; low += 2 * width) {
            const size_t middle = std::min(low + width, count);
            const size_t high = std::min(low + 2 * width, count);
            size_t left = low;
            size_t right = middle;
            size_t out = low;
            // The right one goes first only when it is less: runs of equals keep their order.
            while (left < middle && right < high)
                merged[out++] = less(order[right], order[left]) ? order[right++] : order[left++];
            while (left < middle)
                merged[out++] = order[left++];
            while (right < high)
                merged[out++] = order[right++];
        }
        std::swap(order, merged);
    }
    return order;
}

}
