// Walks of the deepest forest span insertion allows: the dump, the filtered and occurrence walks and the redrawn regions.
#include "telemetry/database/FrameRangeAggregation.h"
#include "telemetry/database/RedrawnRegions.h"
#include "telemetry/database/tests/support/AggregationRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <streambuf>

using namespace telemetry;
using telemetry::testing::AggregationRun;

namespace {

// Frame 0 holds spans nested as deep as the forest allows, ".rend.update" innermost, the only one
// with a redrawn-regions rule; one sample lies inside it.
class DeepRun : public AggregationRun {
public:
    static constexpr uint32_t depth = MetricForest::maxSpanDepth;

    DeepRun()
    {
        db.redrawnRegionsStore.addRule(".rend.update", true, false, {1, 1, -1});
        frameStartsAt(2 * depth + 10);
        for (uint32_t level = 0; level + 1 < depth; ++level)
            forest.openSpan(level, name("level"), false);
        forest.openSpan(depth, name(".rend.update"), false);
        for (uint64_t end = depth + 4; end < 2 * depth + 4; ++end)
            forest.closeSpan(end);
        sample(depth + 2, {"Main/run"});
    }

    std::unique_ptr<AggregateMetricForest> query(const AggregationRequest& request)
    {
        AggregationContext context(db);
        return aggregateSamplesForFrames(context, db, request, false, false, false, false, AllocationMode::allocations);
    }
};


// Keeps of a dump only the deepest indentation of its lines: the dump of the deepest nesting is tens of megabytes.
class IndentDepth : public std::streambuf {
public:
    size_t deepest = 0;

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        for (std::streamsize i = 0; i < count; ++i)
            take(text[i]);
        return count;
    }
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            take(traits_type::to_char_type(c));
        return c;
    }

private:
    void take(char c)
    {
        if (c == '\n') {
            tabs_ = 0;
            lineStart_ = true;
        } else if (c == '\t' && lineStart_) {
            deepest = std::max(deepest, ++tabs_);
        } else {
            lineStart_ = false;
        }
    }

    size_t tabs_ = 0;
    bool lineStart_ = true;
};

uint32_t rootCount(const AggregateMetricForest& forest)
{
    return forest.node(forest.getTopLevelNode(0)).count;
}

}

TEST(DeepForest, EveryWalkReachesTheInnermostSpanOfTheDeepestNesting)
{
    DeepRun run;
    IndentDepth indents;
    std::ostream dump(&indents);
    run.forest.dumpMetricTree(dump, "\n", false, false);
    EXPECT_EQ(indents.deepest, DeepRun::depth - 1) << "the dump indents once per level";

    AggregationRequest filtered;
    filtered.firstFrame = filtered.lastFrame = 0;
    filtered.filterMetric = run.name(".rend.update");
    EXPECT_EQ(rootCount(*run.query(filtered)), 1u) << "filtered walk";

    AggregationRequest occurrences;
    occurrences.useFrames = false;
    occurrences.numAggregatedMetrics = 2;
    occurrences.endTime = 3 * DeepRun::depth;
    occurrences.filterMetric = filtered.filterMetric;
    EXPECT_EQ(rootCount(*run.query(occurrences)), 1u) << "occurrence walk";

    RedrawnRegionsState state;
    const std::optional<RenderPassForests> passes = buildRedrawnRegionsTree(state, run.db, 0, 0);
    ASSERT_TRUE(passes && passes->size() == 1);
    const AggregateMetricForest& pass = *(*passes)[0];
    EXPECT_NE(pass.findChildNamed(pass.getTopLevelNode(0), run.name(".rend.update")), 0u);
}
