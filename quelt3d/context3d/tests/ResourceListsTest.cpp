// The lists of a resource: a free list deleting all its nodes, and free ranges split by the removals.
#include "quelt3d/context3d/FreeList.h"
#include "quelt3d/context3d/IntervalList.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace quelt3d::context3d {

// The lists are checked through what can be seen from outside: node lifetimes through a shared
// pointer's use count, and the ranges left after a series of removals. Ranges are half-open, and
// this printer makes a failed comparison show them that way. It stays outside the unnamed
// namespace so that GoogleTest can find it by argument-dependent lookup.
void PrintTo(const IntervalList::Interval& interval, std::ostream* out)
{
    *out << "[" << interval.begin << ", " << interval.end << ")";
}

namespace {

TEST(FreeList, FreeingDeletesEveryNodeAndEmptiesTheList)
{
    // Each node holds a copy of this pointer, so the use count is one plus the number of living
    // nodes: three pushes give 4.
    const auto alive = std::make_shared<int>();
    std::vector<int> order;
    {
        FreeList<std::shared_ptr<int>> list;
        list.free();
        EXPECT_TRUE(list.empty());
        for (int i = 0; i < 3; ++i)
            list.push(alive);
        EXPECT_EQ(alive.use_count(), 4);
        EXPECT_EQ(list.size(), 3u);
        list.free();
        EXPECT_EQ(alive.use_count(), 1) << "a node outlived the freeing";
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(list.size(), 0u);

        // These two nodes are left for the destructor, which also shows that the list can be used
        // again after free().
        list.push(alive);
        list.push(alive);
    }
    EXPECT_EQ(alive.use_count(), 1) << "nodes pushed after a freeing outlived the list";

    FreeList<int> numbers;
    for (int i = 1; i <= 3; ++i)
        numbers.push(i);
    // The walk goes from the newest node to the oldest, so pushing 1, 2, 3 yields 3, 2, 1.
    numbers.forEach([&](int value) { order.push_back(value); });
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    // Nested deletion, one call per node, would exhaust a typical stack at this length.
    for (int i = 0; i < 1000000; ++i)  // freed without recursion
        numbers.push(i);
    numbers.free();
    EXPECT_TRUE(numbers.empty());
}

TEST(IntervalList, RemovalsCutAndSplitTheFreeRanges)
{
    using Ranges = std::vector<IntervalList::Interval>;
    using Removal = std::pair<std::uint32_t, std::uint32_t>;
    struct Case {
        const char* name;
        std::uint32_t n;
        std::vector<Removal> removals;
        Ranges left;
    };
    // In "across several ranges" the first two removals leave [0, 2), [4, 6), [8, 10), and {3, 7}
    // then swallows the middle one whole. Empty and reversed ranges are ignored, not swapped. The
    // largest space ends at the top 32-bit value, where computing end + 1 would wrap to 0.
    const Case cases[] = {
        {"reset", 10, {}, {{0, 10}}},
        {"a range inside splits it", 10, {{3, 5}}, {{0, 3}, {5, 10}}},
        {"the whole space", 10, {{0, 10}}, {}},
        {"the front", 10, {{0, 3}}, {{3, 10}}},
        {"an end past the last unit", 10, {{8, 20}}, {{0, 8}}},
        {"a range past the end", 10, {{10, 12}}, {{0, 10}}},
        {"an empty range", 10, {{5, 5}}, {{0, 10}}},
        {"a reversed range", 10, {{7, 3}}, {{0, 10}}},
        {"across several ranges", 10, {{2, 4}, {6, 8}, {3, 7}}, {{0, 2}, {8, 10}}},
        {"a range that is no longer free", 10, {{2, 6}, {3, 5}}, {{0, 2}, {6, 10}}},
        {"ends on the edges of gaps", 10, {{2, 4}, {6, 8}, {4, 6}}, {{0, 2}, {8, 10}}},
        {"everything in pieces", 10, {{1, 2}, {3, 4}, {0, 10}}, {}},
        {"an empty space", 0, {{0, 5}}, {}},
        {"the largest space", 0xFFFFFFFF, {{0, 1}, {0xFFFFFFFE, 0xFFFFFFFF}}, {{1, 0xFFFFFFFE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntervalList list;
        list.reset(c.n);
        for (const auto& [begin, end] : c.removals)
            list.remove(begin, end);
        EXPECT_EQ(list.intervals(), c.left);
        // The list still holds what the removals left, so this reset must drop the old ranges and
        // not add to them.
        list.reset(4);
        EXPECT_EQ(list.intervals(), (Ranges{{0, 4}})) << "a reset brings back the whole space";
    }
}

}
}
