// Index ranges of index-buffer uploads.
#include "quelt3d/context3d/IndexRange.h"

#include <algorithm>

namespace quelt3d::context3d {

namespace {

// One template serves both index widths: it checks that the upload fits, widens the tracked range
// by the values and, given storage, copies them. Partial uploads can only widen the range, so it
// may cover more than the buffer still holds: overwriting an index of 900 with 5 leaves the
// largest at 900 until a full upload.
template <class Index>
bool track(IndexRange& range, std::int64_t bufferCount, const Index* values, Index* copy, std::int64_t startOffset,
           std::int64_t count)
{
    // Comparing with the space left avoids a sum that could overflow; the earlier tests keep that
    // difference from going negative.
    if (startOffset < 0 || count < 0 || startOffset > bufferCount || count > bufferCount - startOffset)
        return false;
    // After the check above, a full count means the offset is 0, so no old index survives.
    if (count == bufferCount)
        range = IndexRange{};
    std::uint32_t smallest = range.smallest;
    std::uint32_t largest = range.largest;
    for (std::int64_t i = 0; i < count; ++i) {
        smallest = std::min<std::uint32_t>(smallest, values[i]);
        largest = std::max<std::uint32_t>(largest, values[i]);
    }
    range.smallest = smallest;
    range.largest = largest;
    if (copy && count > 0)
        std::copy(values, values + count, copy + startOffset);
    return true;
}

}

bool TrackIndexRange16(IndexRange& range, std::int64_t bufferCount, const std::uint16_t* values,
                       std::uint16_t* copy, std::int64_t startOffset, std::int64_t count)
{
    return track(range, bufferCount, values, copy, startOffset, count);
}

bool TrackIndexRange32(IndexRange& range, std::int64_t bufferCount, const std::uint32_t* values,
                       std::uint32_t* copy, std::int64_t startOffset, std::int64_t count)
{
    return track(range, bufferCount, values, copy, startOffset, count);
}

}
