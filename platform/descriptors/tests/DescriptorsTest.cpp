// Tests of the descriptor count and limit.
#include "platform/descriptors/Descriptors.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace {

// The tests compare counts taken before and after a change, since the process already holds
// descriptors of its own. The second lowers the soft limit for the whole process and restores it
// at the end.
TEST(Descriptors, EveryOpenDescriptorCountsWhereverItLies)
{
    const std::size_t before = platform::descriptorsLeft();
    std::vector<int> opened;
    for (int i = 0; i < 10; ++i)
        opened.push_back(::dup(STDERR_FILENO));
    EXPECT_EQ(platform::descriptorsLeft(), before - 10);
    // Closing 0, 2, 4, 6 and 8 leaves five copies open, so a count based on the highest number
    // would be wrong.
    for (int i = 0; i < 10; i += 2)
        ::close(opened[static_cast<std::size_t>(i)]);  // holes below the highest
    EXPECT_EQ(platform::descriptorsLeft(), before - 5);
    for (int i = 1; i < 10; i += 2)
        ::close(opened[static_cast<std::size_t>(i)]);
    EXPECT_EQ(platform::descriptorsLeft(), before);
}

TEST(Descriptors, TheSoftLimitIsRaisedToTheHardOne)
{
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max == RLIM_INFINITY || saved.rlim_max <= 256)
        GTEST_SKIP() << "no hard limit above 256 to raise to";
    rlimit lowered = saved;
    lowered.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const std::size_t left = platform::descriptorsLeft();
    EXPECT_TRUE(platform::raiseDescriptorLimit());
    rlimit raised{};
    ::getrlimit(RLIMIT_NOFILE, &raised);
    EXPECT_EQ(raised.rlim_cur, saved.rlim_max);
    // The open descriptors cancel out: with a hard limit of 4096 the difference is 4096 - 256 =
    // 3840.
    EXPECT_EQ(platform::descriptorsLeft() - left, saved.rlim_max - 256);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

}
