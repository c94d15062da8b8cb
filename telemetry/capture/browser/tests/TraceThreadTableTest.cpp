// The thread table finds what was added for a pid and tid, as the ordered maps it stands beside compare them.
#include "telemetry/capture/browser/IRunProvider.h"
#include "telemetry/capture/browser/TraceThreadTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

namespace telemetry::testing {
namespace {

// Fills the table with 1600 pid and tid pairs and looks each one up by the address it was added
// with. Pairs such as 1,2 and 2,1 are both present, so a key that mixed its halves symmetrically
// would be caught.
TEST(TraceThreadTable, FindsEveryPairThroughGrowthAndTellsApartPidsAndTidsThatSwap)
{
    TraceThreadTable table;
    // A deque leaves its elements in place as it grows at the end, so the pointers held by the
    // table stay valid.
    std::deque<TraceThreadRun> threads;
    for (int pid = 0; pid < 40; ++pid)
        for (int tid = 0; tid < 40; ++tid) {
            ASSERT_EQ(table.find(pid, tid), nullptr);
            table.add(pid, tid, &threads.emplace_back());
        }
    // Lookups repeat the insertion order, so pid 1 with tid 2 must give threads[42].
    size_t at = 0;
    for (int pid = 0; pid < 40; ++pid)
        for (int tid = 0; tid < 40; ++tid)
            ASSERT_EQ(table.find(pid, tid), &threads[at++]) << pid << ',' << tid;
    EXPECT_EQ(table.find(40, 0), nullptr);
    // Keys are compared as doubles: 0.5 must not be truncated to the pid 0 that is present.
    EXPECT_EQ(table.find(0.5, 0), nullptr);
}

TEST(TraceThreadTable, NegativeZeroIsZeroAndAKeyThatIsNoNumberStopsTheAnswers)
{
    TraceThreadTable table;
    TraceThreadRun zero;
    TraceThreadRun other;
    // The two zeros compare equal although their bits differ, so either sign must find the same
    // entry.
    table.add(-0.0, 0.0, &zero);
    EXPECT_EQ(table.find(0.0, -0.0), &zero);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(table.find(nan, 0), nullptr);
    table.add(nan, 1, &other);
    // One NaN key added silences even the pair found above, and the pair added after it.
    EXPECT_EQ(table.find(0, 0), nullptr);
    table.add(2, 2, &other);
    EXPECT_EQ(table.find(2, 2), nullptr);
}

}
}
