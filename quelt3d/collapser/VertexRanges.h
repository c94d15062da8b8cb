// Inclusive ranges of vertices that an upload still provides, and taking a later upload's range out of them.
#pragma once

#include <cstdint>
#include <vector>

namespace quelt3d::collapser {

struct VertexRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

using VertexRanges = std::vector<VertexRange>;

// Takes [first, last] out of the ranges, which are visited from the last to the first; a range split in two
// keeps its lower part in place and appends its upper part. Nothing happens when last < first.
void SubtractVertexRange(VertexRanges& ranges, std::int64_t first, std::int64_t last);

}
