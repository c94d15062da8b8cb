// Free ranges cut and split by removals.
#include "quelt3d/context3d/IntervalList.h"

#include <algorithm>
#include <iterator>

namespace quelt3d::context3d {

void IntervalList::reset(std::uint32_t n)
{
    intervals_.clear();
    if (n > 0)
        intervals_.push_back({0, n});
}

void IntervalList::remove(std::uint32_t begin, std::uint32_t end)
{
    if (begin >= end)
        return;
    // The ranges that overlap [begin, end) are replaced by what they keep before begin and after end.
    const auto first = std::partition_point(intervals_.begin(), intervals_.end(),
                                            [&](const Interval& interval) { return interval.end <= begin; });
    const auto last = std::partition_point(first, intervals_.end(),
                                           [&](const Interval& interval) { return interval.begin < end; });
    if (first == last)
        return;
    std::vector<Interval> kept;
    if (first->begin < begin)
        kept.push_back({first->begin, begin});
    if (std::prev(last)->end > end)
        kept.push_back({end, std::prev(last)->end});
    const auto at = intervals_.erase(first, last);
    intervals_.insert(at, kept.begin(), kept.end());
}

}
