// Manual executor: work posted from any thread runs in order when drained, and not before.
#include "platform/executor/ManualExecutor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Checks the queue from both sides: work posted from another thread stays idle until the drain and
// keeps its order, and work posted by running work lands in the next batch.
TEST(ManualExecutor, RunsQueuedWorkInOrderOnlyWhenDrained)
{
    platform::ManualExecutor executor;
    std::vector<int> ran;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i)
            executor.post([&ran, i] { ran.push_back(i); });
    });
    // The join guarantees that all three posts are queued before the checks below.
    poster.join();

    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(executor.runPending(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(executor.runPending(), 0u);
}

TEST(ManualExecutor, WorkPostedWhileDrainingWaitsForTheNextDrain)
{
    platform::ManualExecutor executor;
    int runs = 0;
    executor.post([&] {
        ++runs;
        executor.post([&] { ++runs; });
    });
    EXPECT_EQ(executor.runPending(), 1u);
    EXPECT_EQ(runs, 1);
    // The inner post went to the live queue, not to the batch being run.
    EXPECT_EQ(executor.pendingCount(), 1u);
    executor.runPending();
    EXPECT_EQ(runs, 2);
}

}
