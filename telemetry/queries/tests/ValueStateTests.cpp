// Value states at frames: checkpoints every 1000 frames and the two cached states.
#include "telemetry/queries/StatisticsWalkCounts.h"
#include "telemetry/queries/ValueState.h"
#include "telemetry/queries/tests/support/StatisticsRun.h"

#include <gtest/gtest.h>

using namespace telemetry;
using telemetry::testing::StatisticsRun;

namespace {

// Frame n starts at 1000 n with ".enter", ".qvx.frame", ".mem.used" = n and a span: four top-level
// nodes a frame, three in frame 0, which has no ".qvx.frame".
class UniformFrames : public ::testing::Test {
protected:
    UniformFrames()
    {
        for (int32_t n = 0; n < 2600; ++n) {
            const uint64_t start = 1000 * uint64_t(n);
            run.enter(start);
            if (n > 0)
                run.frame(n);
            run.value(".mem.used", n);
            run.span(".rend.draw", start + 100, start + 200);
        }
        run.finish();
    }

    uint64_t valueNodesWalkedFor(int32_t frame)
    {
        const uint64_t before = statisticsWalkCounts().valueNodes;
        state = valueStateAtFrame(run.db, frame);
        return statisticsWalkCounts().valueNodes - before;
    }

    uint64_t usedAt(const ValueStateMap& map) { return map.at(run.id(".mem.used")); }

    StatisticsRun run;
    ValueStateMap* state = nullptr;
};

}

// Walks of frames a to b visit 4 (b - a) + 1 nodes: the first node of frame b closes each walk.
TEST_F(UniformFrames, StateAtFrame2500StartsFromTheCheckpointOfFrame2000)
{
    ValueStateCheckpoints& cache = run.db.valueStateCheckpoints;
    EXPECT_EQ(valueNodesWalkedFor(2500), 4000u + 4001u + 2001u) << "frames 0 to 1000, 1000 to 2000, 2000 to 2500";
    ASSERT_EQ(cache.checkpoints.size(), 2u);
    EXPECT_EQ(usedAt(cache.checkpoints[0]), 999u);
    EXPECT_EQ(usedAt(cache.checkpoints[1]), 1999u);
    EXPECT_EQ(usedAt(*state), 2499u);
    EXPECT_EQ(valueNodesWalkedFor(2500), 0u);

    cache.cachedStates[0] = {};
    EXPECT_EQ(valueNodesWalkedFor(2500), 2001u) << "500 frames from the checkpoint";
    EXPECT_EQ(usedAt(*state), 2499u);
    EXPECT_EQ(cache.checkpoints.size(), 2u);
}

// A frame before the first cached state takes the second state, keeping the first for later frames.
TEST_F(UniformFrames, EarlierFrameUsesTheOtherCachedState)
{
    valueStateAtFrame(run.db, 1500);
    EXPECT_EQ(valueNodesWalkedFor(10), 4u * 10 - 1 + 1);
    EXPECT_EQ(usedAt(*state), 9u);
    EXPECT_EQ(valueNodesWalkedFor(1501), 5u) << "one frame on from the first state";
    EXPECT_EQ(usedAt(*state), 1500u);
    EXPECT_EQ(valueStateAtFrame(run.db, -1), nullptr);
}

// A frame far past the run gets the state after the run's last node, without checkpoints for frames
// the run does not have.
TEST_F(UniformFrames, FramePastTheRunMakesNoFurtherCheckpoints)
{
    state = valueStateAtFrame(run.db, 50'000'000);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(usedAt(*state), 2599u);
    EXPECT_EQ(run.db.valueStateCheckpoints.checkpoints.size(), 2u);
}
