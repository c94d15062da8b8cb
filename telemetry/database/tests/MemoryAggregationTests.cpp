// Tests of memory trees per frame range and mode, the cached statistics table and the allocation-site view.
#include "telemetry/database/FrameRangeAggregation.h"
#include "telemetry/database/FunctionStatisticsTable.h"
#include "telemetry/database/tests/support/AggregationRun.h"
#include "telemetry/database/tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace telemetry;
using telemetry::testing::AggregationRun;
using telemetry::testing::readFixture;

namespace {

// Frames start at 0, 1000 and 2000. Stack s1 is Main/run > Game/spawn, s2 Main/run > timer tick >
// Game/load. Objects 2, 1 and 8 are freed at 1000, 1500 and 2000, object 6 at 2500.
class MemoryRun : public AggregationRun {
public:
    MemoryRun()
    {
        frameStartsAt(1000);
        frameStartsAt(2000);
        const uint32_t enterFrame = forest.openSpan(100, name(".player.enterframe"), false);
        forest.closeSpan(900);
        const uint32_t s1 = allocationStack({"Main/run", "Game/spawn"});
        const uint32_t s2 = allocationStack({"Main/run", "vintar.utils::Timer/tick", "Game/load"});
        allocate(200, 1, "Sprite", 100, s1);
        allocate(300, 2, "Sprite", 100, s1);
        allocate(400, 3, "BitmapData", 1000, s2);
        allocate(500, 4, ".mem.bitmap.data", 5000, s2);
        allocate(600, 5, "Object", 16, 0, enterFrame);
        db.addDeallocation(1000, 2);
        allocate(1200, 6, "Sprite", 100, s1);
        allocate(1300, 7, "Array", 32, 0);
        allocate(1400, 8, "Shape", 64, s1);
        db.addDeallocation(1500, 1);
        allocate(1600, 9, "Ghost", 8, 999);
        db.addDeallocation(2000, 8);
        db.addDeallocation(2500, 6);
    }

    std::unique_ptr<AggregateMetricForest> query(int32_t first, int32_t last, AllocationMode mode,
                                                 bool inverted = false, bool invertedObjects = false)
    {
        AggregationContext context(db);
        AggregationRequest request;
        request.firstFrame = first;
        request.lastFrame = last;
        return aggregateSamplesForFrames(context, db, request, inverted, true, true, invertedObjects, mode);
    }

    std::string dump(int32_t first, int32_t last, AllocationMode mode, bool inverted = false,
                     bool invertedObjects = false)
    {
        std::unique_ptr<AggregateMetricForest> tree = query(first, last, mode, inverted, invertedObjects);
        return tree ? AggregationRun::dump(*tree, true) : "none";
    }
};

}

TEST(MemoryAggregation, TreesInEveryModeAndTheAllocationSiteViews)
{
    MemoryRun run;
    EXPECT_EQ("== allocations\n" + run.dump(0, 1, AllocationMode::allocations) + "== live objects\n"
                  + run.dump(0, 1, AllocationMode::liveObjects) + "== deallocations\n"
                  + run.dump(0, 1, AllocationMode::deallocations) + "== allocation sites\n"
                  + run.dump(0, 1, AllocationMode::allocations, true) + "== inverted objects\n"
                  + run.dump(0, 1, AllocationMode::allocations, true, true),
              readFixture("memory_trees_0_1.txt"));
}

// The database's table grows by complete frames; a frame still open is read again once complete.
TEST(MemoryAggregation, TheCachedTableGivesTheTreesOfAFreshAggregation)
{
    const auto addFrameThree = [](MemoryRun& run) {
        run.allocate(2600, 10, "Sprite", 100, 1);
        run.frameStartsAt(3000);
        run.allocate(3100, 11, "Array", 32, 0);
        run.db.addDeallocation(3200, 10);
    };
    for (const AllocationMode mode :
         {AllocationMode::allocations, AllocationMode::liveObjects, AllocationMode::deallocations}) {
        MemoryRun cached;
        cached.dump(0, 0, mode);
        cached.dump(0, 2, mode);
        addFrameThree(cached);
        MemoryRun fresh;
        addFrameThree(fresh);
        EXPECT_EQ(cached.dump(0, 3, mode), fresh.dump(0, 3, mode)) << int(mode);
        EXPECT_EQ(cached.dump(0, 3, mode), fresh.dump(0, 3, mode)) << int(mode);
    }
}

// Frame 2 is still open: the complete frames come from the cached table, the open one is read
// again, and the tree must be the one a single table over the whole range gives.
TEST(MemoryAggregation, AnOpenLastFrameCountsWithTheCompleteOnesAsOneTable)
{
    const auto allocateInFrameTwo = [](MemoryRun& run) { run.allocate(2200, 10, "Sprite", 100, 1); };
    for (const AllocationMode mode :
         {AllocationMode::allocations, AllocationMode::liveObjects, AllocationMode::deallocations}) {
        MemoryRun open;
        allocateInFrameTwo(open);
        MemoryRun complete;
        allocateInFrameTwo(complete);
        complete.frameStartsAt(3000);
        EXPECT_EQ(open.dump(0, 2, mode), complete.dump(0, 2, mode)) << int(mode);
    }
}

TEST(MemoryAggregation, LiveObjectsLeaveOutThoseFreedByTheEndOfTheRange)
{
    MemoryRun run;
    const std::string allocations = run.dump(1, 1, AllocationMode::allocations);
    const std::string live = run.dump(1, 1, AllocationMode::liveObjects);
    EXPECT_NE(allocations.find("{n=\"Shape\""), std::string::npos);
    EXPECT_EQ(live.find("{n=\"Shape\""), std::string::npos);
    EXPECT_NE(live.find("{n=\"Sprite\",t=0,c=1,tb=100,ob=100,ta=1"), std::string::npos);
    EXPECT_EQ(run.dump(7, 7, AllocationMode::allocations), "none");
}

// Object 2 is freed before its allocation arrives, so its deallocation event comes before that of
// object 1 although its deallocation time is later; object 3 is freed at a time that runs backwards.
TEST(MemoryAggregation, DeallocationWindowsFindEveryObjectFreedInThem)
{
    AggregationRun run;
    run.allocate(50, 1, "Sprite", 10, 0);
    run.allocate(60, 3, "Array", 4, 0);
    run.db.addDeallocation(100, 2);
    run.db.addDeallocation(150, 1);
    run.allocate(200, 2, "Shape", 20, 0);
    run.db.addDeallocation(120, 3);
    const auto freedIn = [&](uint64_t start, uint64_t end) {
        AggregationContext context(run.db);
        AggregationRequest request;
        request.useFrames = false;
        request.startTime = start;
        request.endTime = end;
        const std::string tree = AggregationRun::dump(*aggregateSamplesForFrames(
            context, run.db, request, false, false, true, false, AllocationMode::deallocations));
        std::string found;
        for (const char* type : {"Sprite", "Shape", "Array"})
            if (tree.find(std::string("{n=\"") + type + "\"") != std::string::npos)
                found += std::string(found.empty() ? "" : " ") + type;
        return found;
    };
    EXPECT_EQ(freedIn(0, 180), "Sprite Array");
    EXPECT_EQ(freedIn(180, 300), "Shape");
    EXPECT_EQ(freedIn(0, 300), "Sprite Shape Array");
    EXPECT_EQ(freedIn(121, 180), "Sprite");
    EXPECT_EQ(freedIn(202, 300), "");
}
