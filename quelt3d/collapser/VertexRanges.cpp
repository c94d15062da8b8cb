// Range subtraction over the vertex ranges of one upload.
#include "quelt3d/collapser/VertexRanges.h"

namespace quelt3d::collapser {

void SubtractVertexRange(VertexRanges& ranges, std::int64_t first, std::int64_t last)
{
    if (last < first)
        return;
    // Going down keeps the indices still to come valid: erase shifts elements already visited, and
    // an appended upper part lands behind the loop.
    for (std::size_t i = ranges.size(); i-- > 0;) {
        VertexRange& range = ranges[i];
        if (range.last < first || range.first > last)
            continue;
        if (range.first < first && last < range.last) {
            const VertexRange upper{last + 1, range.last};
            range.last = first - 1;
            // Must come last, since push_back may reallocate and leave range dangling. [0, 99]
            // minus [20, 29] becomes [0, 19] and [30, 99].
            ranges.push_back(upper);
        } else if (range.first < first) {
            range.last = first - 1;
        } else if (last < range.last) {
            range.first = last + 1;
        } else {
            ranges.erase(ranges.begin() + std::ptrdiff_t(i));
        }
    }
}

}
