// The range of index values uploaded into an index buffer.
#pragma once

#include <cstdint>

namespace quelt3d::context3d {

struct IndexRange {
    std::uint32_t smallest = 0xFFFFFFFF;  // above largest while nothing is uploaded
    std::uint32_t largest = 0;

    bool empty() const { return smallest > largest; }
};

// An upload of `count` indices at `startOffset` into a buffer of `bufferCount` indices. False, changing
// nothing, when it does not fit (negative values included). Otherwise a full upload (all of the buffer)
// forgets the range first, the range widens by the values, and with `copy` (the buffer's storage) the
// values are stored at `startOffset`.
bool TrackIndexRange16(IndexRange& range, std::int64_t bufferCount, const std::uint16_t* values,
                       std::uint16_t* copy, std::int64_t startOffset, std::int64_t count);
// 32-bit values stay whole.
bool TrackIndexRange32(IndexRange& range, std::int64_t bufferCount, const std::uint32_t* values,
                       std::uint32_t* copy, std::int64_t startOffset, std::int64_t count);

}
