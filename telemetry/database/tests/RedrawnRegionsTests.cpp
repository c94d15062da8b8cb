// Tests of the redrawn-regions walk: one tree per rendering pass, grouped conversions and bitmaps.
#include "telemetry/database/RedrawnRegions.h"
#include "telemetry/database/tests/support/AggregationRun.h"
#include "telemetry/database/tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace telemetry;
using telemetry::testing::AggregationRun;
using telemetry::testing::readFixture;

namespace {

// Frame 0 holds two passes, each ended by ".rend.screen"; both draw bitmap 77, the first through
// two regions. Frame 1 starts with a ".rend.update" at 1000.
class RegionRun : public AggregationRun {
public:
    RegionRun()
    {
        MetricRuleTable& rules = db.redrawnRegionsStore;
        rules.addRule(".rend.update", true, false, {1, 1, -1});
        rules.addRule(".rend.update.object", true, false, {2, -1, -1});
        rules.addRule(".rend.calc", true, false, {-1, -1, -1});
        rules.addRule(".rend.region", true, false, {-1, -1, 0});
        rules.addRule(".rend.screen", true, false, {0, -1, -1});
        frameStartsAt(1000);
        const uint32_t first = rectangle(77);
        const uint32_t second = rectangle(77);
        db.setBitmapDataEntry(77, first);

        span(".rend.update", 100, 400, [&] {
            span(".rend.update.object", 120, 200, [] {});
            span(".rend.calc", 210, 230, [] {});
            span(".rend.calc", 240, 260, [] {});
            forest.addRectangleValue(name(".rend.region"), first, 300);
            forest.addRectangleValue(name(".rend.region"), second, 310);
        });
        span(".rend.screen", 400, 450, [] {});
        span(".rend.update", 500, 600, [&] { forest.addRectangleValue(name(".rend.region"), first, 550); });
        span(".rend.screen", 600, 650, [] {});
        span(".rend.update", 1000, 1100, [] {});
    }

    template <typename Inside>
    void span(const char* metric, uint64_t start, uint64_t end, Inside inside)
    {
        forest.openSpan(start, name(metric), false);
        inside();
        forest.closeSpan(end);
    }

    uint32_t rectangle(uint32_t bitmap)
    {
        db.rectangles.append() = {0, 10, 0, 20, name("region"), name("Bitmap"), 0, bitmap};
        return db.rectangles.size() - 1;
    }
};

}

TEST(RedrawnRegions, EachPassBecomesATreeWithItsBitmapsGroupedOnce)
{
    RegionRun run;
    RedrawnRegionsState state;
    std::optional<RenderPassForests> passes = buildRedrawnRegionsTree(state, run.db, 0, 0);
    ASSERT_TRUE(passes);
    std::string text;
    for (const auto& pass : *passes)
        text += AggregationRun::dump(*pass);
    EXPECT_EQ(text, readFixture("redrawn_regions_frame_0.txt"));
}

TEST(RedrawnRegions, OnlySingleFramesWithTopLevelNodesGiveTrees)
{
    RegionRun run;
    RedrawnRegionsState state;
    EXPECT_FALSE(buildRedrawnRegionsTree(state, run.db, 0, 1));
    EXPECT_FALSE(buildRedrawnRegionsTree(state, run.db, 4, 4));
    std::optional<RenderPassForests> next = buildRedrawnRegionsTree(state, run.db, 1, 1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->size(), 1u);

    AggregationRun plain;
    plain.forest.openSpan(10, plain.name("Main/run"), false);
    plain.forest.closeSpan(20);
    std::optional<RenderPassForests> none = buildRedrawnRegionsTree(state, plain.db, 0, 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}
