// Tests of the redrawn-regions walk: one tree per rendering pass, grouped conversions and bitmaps.
#include "telemetry/database/RedrawnRegions.h"
#include "telemetry/database/tests/support/AggregationRun.h"
#include "telemetry/database/tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::AggregationRun;
using telemetry::testing::readFixture;

namespace {

// Each node of a pass tree as "DEPTH NAME c=COUNT own=OWN", with " tot=TOTAL" when asked, read from its dump.
std::vector<std::string> outline(AggregateMetricForest& pass, bool totals = false)
{
    static const std::regex node(R"re(^(\t*)\{n="([^"]*)",t=\d+,c=(\d+),.*,own=(\d+),tot=(\d+),)re");
    std::vector<std::string> nodes;
    std::istringstream dump(AggregationRun::dump(pass));
    std::smatch found;
    for (std::string line; std::getline(dump, line);)
        if (std::regex_search(line, found, node))
            nodes.push_back(std::to_string(found[1].length()) + " " + found[2].str() + " c=" + found[3].str()
                            + " own=" + found[4].str() + (totals ? " tot=" + found[5].str() : ""));
    return nodes;
}

// A span of the run and the spans inside it.
struct RunSpan {
    const char* name;
    uint64_t start;
    uint64_t end;
    std::vector<RunSpan> inside;
};

void addSpan(AggregationRun& run, const RunSpan& span)
{
    run.forest.openSpan(span.start, run.name(span.name), false);
    for (const RunSpan& child : span.inside)
        addSpan(run, child);
    run.forest.closeSpan(span.end);
}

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

// Rendering inside one span, as runtimes nest it: three passes of one draw each, the first two ended by a screen (a
// marker or a span of 100 us) at 500 us after their draw's start. Each pass counts its own draw, and the span goes on
// in each with the time it spent there.
TEST(RedrawnRegions, AScreenInsideASpanEndsThePassThereAndTheSpanGoesOnInTheNext)
{
    for (const bool screenSpans : {false, true}) {
        AggregationRun run;
        run.db.redrawnRegionsStore.addRule(".rend", false, false, {-1, -1, -1});
        run.forest.openSpan(100, run.name(".rend"), false);
        for (uint64_t pass = 0; pass < 3; ++pass) {
            const uint64_t start = 200 + pass * 1000;
            run.forest.openSpan(start, run.name(".rend.draw"), false);
            run.forest.closeSpan(start + 300);
            if (pass < 2 && screenSpans) {
                run.forest.openSpan(start + 500, run.name(".rend.screen"), false);
                run.forest.closeSpan(start + 600);
            } else if (pass < 2) {
                run.forest.addMarker(run.name(".rend.screen"), start + 500);
            }
        }
        run.forest.closeSpan(3000);
        RedrawnRegionsState state;
        std::optional<RenderPassForests> passes = buildRedrawnRegionsTree(state, run.db, 0, 0);
        ASSERT_TRUE(passes);
        const std::vector<std::vector<std::string>> expected = screenSpans ?
            std::vector<std::vector<std::string>>{
                {"1 .rend c=1 own=300", "2 .rend.draw c=1 own=300", "2 .rend.screen c=1 own=100"},
                {"1 .rend c=1 own=600", "2 .rend.draw c=1 own=300", "2 .rend.screen c=1 own=100"},
                {"1 .rend c=1 own=900", "2 .rend.draw c=1 own=300"}} :
            std::vector<std::vector<std::string>>{{"1 .rend c=1 own=300", "2 .rend.draw c=1 own=300"},
                                                  {"1 .rend c=1 own=700", "2 .rend.draw c=1 own=300"},
                                                  {"1 .rend c=1 own=1000", "2 .rend.draw c=1 own=300"}};
        ASSERT_EQ(passes->size(), expected.size()) << (screenSpans ? "screen spans" : "screen markers");
        for (size_t pass = 0; pass < expected.size(); ++pass) {
            std::vector<std::string> nodes = outline(*(*passes)[pass]);
            ASSERT_FALSE(nodes.empty());
            nodes.erase(nodes.begin());  // the pass root
            EXPECT_EQ(nodes, expected[pass]) << "pass " << pass + 1 << (screenSpans ? ", screen spans" : ", markers");
        }
    }
}

// A screen one, two and three spans deep, with draws before and after it at several depths. A pass covers the time
// from the outermost span's start to the screen's end, or to the end of the spans around the screen that close before
// anything more is drawn; the next pass the rest. Each span's own time is split there, so that every pass's totals add
// up to the time it covers.
TEST(RedrawnRegions, SpansAroundADeepScreenSplitTheirOwnTimeWhereThePassEnds)
{
    struct Case {
        const char* what;
        RunSpan rendering;
        std::vector<std::vector<std::string>> passes;
    };
    const std::vector<Case> cases{
        {"one deep",
         {".rend", 100, 700, {{".rend.draw", 120, 180, {}}, {".rend.screen", 500, 600, {}}, {".rend.draw", 610, 640, {}}}},
         {{"1 .rend c=1 own=340 tot=500", "2 .rend.draw c=1 own=60 tot=60", "2 .rend.screen c=1 own=100 tot=100"},
          {"1 .rend c=1 own=70 tot=100", "2 .rend.draw c=1 own=30 tot=30"}}},
        {"two deep",
         {".rend", 100, 700,
          {{".rend.draw", 110, 130, {}},
           {".rend.inner", 150, 650,
            {{".rend.draw", 200, 260, {}}, {".rend.screen", 500, 600, {}}, {".rend.draw", 610, 640, {}}}},
           {".rend.draw", 660, 690, {}}}},
         {{"1 .rend c=1 own=30 tot=500", "2 .rend.draw c=1 own=20 tot=20", "2 .rend.inner c=1 own=290 tot=450",
           "3 .rend.draw c=1 own=60 tot=60", "3 .rend.screen c=1 own=100 tot=100"},
          {"1 .rend c=1 own=20 tot=100", "2 .rend.inner c=1 own=20 tot=50", "3 .rend.draw c=1 own=30 tot=30",
           "2 .rend.draw c=1 own=30 tot=30"}}},
        {"two deep, nothing drawn after the screen",
         {".rend", 100, 700, {{".rend.inner", 150, 650, {{".rend.draw", 200, 260, {}}, {".rend.screen", 500, 600, {}}}}}},
         {{"1 .rend c=1 own=100 tot=600", "2 .rend.inner c=1 own=340 tot=500", "3 .rend.draw c=1 own=60 tot=60",
           "3 .rend.screen c=1 own=100 tot=100"}}},
        {"three deep, the innermost span ending after the screen",
         {".rend", 100, 900,
          {{".rend.draw", 110, 140, {}},
           {".rend.mid", 150, 850,
            {{".rend.inner", 200, 620, {{".rend.draw", 250, 300, {}}, {".rend.screen", 500, 600, {}}}},
             {".rend.draw", 650, 700, {}}}}}},
         {{"1 .rend c=1 own=20 tot=520", "2 .rend.draw c=1 own=30 tot=30", "2 .rend.mid c=1 own=50 tot=470",
           "3 .rend.inner c=1 own=270 tot=420", "4 .rend.draw c=1 own=50 tot=50", "4 .rend.screen c=1 own=100 tot=100"},
          {"1 .rend c=1 own=50 tot=280", "2 .rend.mid c=1 own=180 tot=230", "3 .rend.draw c=1 own=50 tot=50"}}},
        {"three deep",
         {".rend", 100, 900,
          {{".rend.draw", 110, 140, {}},
           {".rend.mid", 150, 850,
            {{".rend.inner", 200, 800,
              {{".rend.draw", 250, 300, {}}, {".rend.screen", 500, 600, {}}, {".rend.draw", 650, 700, {}}}},
             {".rend.draw", 810, 840, {}}}}}},
         {{"1 .rend c=1 own=20 tot=500", "2 .rend.draw c=1 own=30 tot=30", "2 .rend.mid c=1 own=50 tot=450",
           "3 .rend.inner c=1 own=250 tot=400", "4 .rend.draw c=1 own=50 tot=50", "4 .rend.screen c=1 own=100 tot=100"},
          {"1 .rend c=1 own=50 tot=300", "2 .rend.mid c=1 own=20 tot=250", "3 .rend.inner c=1 own=150 tot=200",
           "4 .rend.draw c=1 own=50 tot=50", "3 .rend.draw c=1 own=30 tot=30"}}},
    };
    for (const Case& c : cases) {
        AggregationRun run;
        run.db.redrawnRegionsStore.addRule(".rend", false, false, {-1, -1, -1});
        addSpan(run, c.rendering);
        RedrawnRegionsState state;
        std::optional<RenderPassForests> passes = buildRedrawnRegionsTree(state, run.db, 0, 0);
        ASSERT_TRUE(passes) << c.what;
        ASSERT_EQ(passes->size(), c.passes.size()) << c.what;
        for (size_t pass = 0; pass < c.passes.size(); ++pass) {
            std::vector<std::string> nodes = outline(*(*passes)[pass], true);
            ASSERT_FALSE(nodes.empty()) << c.what;
            nodes.erase(nodes.begin());  // the pass root
            EXPECT_EQ(nodes, c.passes[pass]) << c.what << ", pass " << pass + 1;
        }
    }
}

// A node counts how often it ran: a draw holding two regions, one of them holding two objects, ran once, as did each
// region; the group of converted objects counts the objects.
TEST(RedrawnRegions, ANodeCountsItsRunsNotTheCategorisedNodesInIt)
{
    AggregationRun run;
    MetricRuleTable& rules = run.db.redrawnRegionsStore;
    rules.addRule(".rend.update", true, false, {1, 1, -1});
    rules.addRule(".rend.update.object", true, false, {2, -1, -1});
    rules.addRule(".rend", false, false, {-1, -1, -1});
    const auto span = [&run](const char* name, uint64_t start, uint64_t end, const std::function<void()>& inside) {
        run.forest.openSpan(start, run.name(name), false);
        inside();
        run.forest.closeSpan(end);
    };
    span(".rend.draw", 100, 900, [&] {
        span(".rend.update", 200, 500, [&] {
            span(".rend.update.object", 250, 300, [] {});
            span(".rend.update.object", 350, 400, [] {});
        });
        span(".rend.update", 600, 700, [] {});
    });
    RedrawnRegionsState state;
    std::optional<RenderPassForests> passes = buildRedrawnRegionsTree(state, run.db, 0, 0);
    ASSERT_TRUE(passes);
    ASSERT_EQ(passes->size(), 1u);
    std::vector<std::string> nodes = outline(*passes->front());
    ASSERT_FALSE(nodes.empty());
    nodes.erase(nodes.begin());
    EXPECT_EQ(nodes, (std::vector<std::string>{"1 .rend.draw c=1 own=400", "2 .rend.update c=1 own=200",
                                               "3 .optimize.rend.convertObjects c=2 own=0",
                                               "4 .rend.update.object c=1 own=50", "4 .rend.update.object c=1 own=50",
                                               "2 .rend.update c=1 own=100"}));
}
