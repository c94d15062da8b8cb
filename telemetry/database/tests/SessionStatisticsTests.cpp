// Tests of the session-statistics walk: value and marker nodes of a frame range sorted into rows.
#include "telemetry/database/SessionStatistics.h"
#include "telemetry/database/tests/support/AggregationRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::AggregationRun;

namespace {

// Frames start at 0, 1000 and 2000. ".mem.total" values go to row 1, ".fps" values and markers to row 2.
class SessionRun : public AggregationRun {
public:
    // Node times must not run backwards, so the calls follow the timeline, and the names are
    // interned before the first node needs them.
    SessionRun()
    {
        MetricRuleTable& rules = db.sessionStatisticsStore;
        for (const auto& [metric, row] : {std::pair<const char*, int32_t>{".mem.total", 1}, {".fps", 2}}) {
            rules.widenValueRange(row);
            rules.addRule(metric, true, false, {row, -1, -1});
        }
        frameStartsAt(1000);
        frameStartsAt(2000);
        const uint32_t memory = name(".mem.total");
        const uint32_t fps = name(".fps");
        forest.addIntValue(fps, 60, 50);
        forest.openSpan(100, name("frame"), false);
        forest.addIntValue(memory, 1, 200);
        forest.addMarker(fps, 300);
        forest.openSpan(400, name(".rend"), false);
        // Two spans deep, so the walk has to descend below a frame's direct children to find it.
        forest.addIntValue(memory, 2, 450);
        forest.closeSpan(500);
        forest.closeSpan(900);
        forest.openSpan(1100, name("frame"), false);
        forest.addIntValue(memory, 3, 1200);
        forest.closeSpan(1900);
        // Lies outside any span but before 2000, so it still counts for the second frame.
        forest.addIntValue(memory, 4, 1950);
        // Falls exactly on a frame start and belongs to the frame that begins there, not to the
        // one that ends.
        forest.addIntValue(fps, 30, 2000);
        forest.openSpan(2100, name("frame"), false);
        forest.closeSpan(2200);
    }

    // Each row as "name@time" entries.
    std::vector<std::vector<std::string>> rows(int32_t first, int32_t last)
    {
        std::vector<std::vector<std::string>> text;
        // An empty result is turned into a single row "none", which keeps it distinct from a range
        // whose rows are merely empty.
        const std::optional<SessionStatisticsRows> collected = collectSessionStatistics(db, first, last);
        if (!collected)
            return {{"none"}};
        for (const std::vector<uint32_t>& row : *collected) {
            text.emplace_back();
            // The rows hold node indexes; name and time are looked up in the forest, which makes a
            // failed comparison readable.
            for (const uint32_t index : row)
                text.back().push_back(std::string(forest.getString(nameIdOf(forest.node(index)))) + "@"
                                      + std::to_string(forest.getNodeStartTime(index, forest.node(index))));
        }
        return text;
    }
};

using Rows = std::vector<std::vector<std::string>>;

}

TEST(SessionStatistics, ValuesAndMarkersOfTheRangeGoToTheirRowsInVisitingOrder)
{
    SessionRun run;
    EXPECT_EQ(run.rows(0, 0), (Rows{{".mem.total@200", ".mem.total@450"}, {".fps@50", ".fps@300"}}));
    // A row without entries stays in the result as an empty one, so a row's position does not
    // depend on the data.
    EXPECT_EQ(run.rows(1, 1), (Rows{{".mem.total@1200", ".mem.total@1950"}, {}}));
    EXPECT_EQ(run.rows(1, 2), (Rows{{".mem.total@1200", ".mem.total@1950"}, {".fps@2000"}}));
    // Frames 0 to 2 together hold the memory values at 200, 450, 1200 and 1950.
    EXPECT_EQ(run.rows(0, 2).front().size(), 4u);
    // Only frames 0 to 2 exist, so this range yields no result at all.
    EXPECT_EQ(run.rows(5, 5), (Rows{{"none"}}));
}
