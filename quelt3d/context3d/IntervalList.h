// The free ranges of a space of n units: reset to the whole space, then ranges taken out of it.
#pragma once

#include <cstdint>
#include <vector>

namespace quelt3d::context3d {

class IntervalList {
public:
    // Half-open: [begin, end).
    struct Interval {
        std::uint32_t begin;
        std::uint32_t end;
        bool operator==(const Interval& other) const { return begin == other.begin && end == other.end; }
    };

    // One free range [0, n); none when n is 0.
    void reset(std::uint32_t n);
    // Takes [begin, end) out of the free ranges: ranges inside it go, ranges across one of its ends are cut, a range
    // around it is split in two. Units that are not free are passed over; an empty range removes nothing.
    void remove(std::uint32_t begin, std::uint32_t end);

    // Ascending, neither empty nor touching each other.
    const std::vector<Interval>& intervals() const { return intervals_; }

private:
    std::vector<Interval> intervals_;
};

}
