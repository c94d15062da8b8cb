// TelemetryRun.queryTracesForFrame: a string metric's values over frames, fresh and from the extended cache.
#include "telemetry/queries/StatisticsWalkCounts.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"
#include "telemetry/queries/tests/support/TimedFeed.h"

#include <gtest/gtest.h>

namespace telemetry::testing {
namespace {

// One ".trace" value in each of frames 0, 1 and 2, and one that is frame 2's first top-level node,
// at its very start.
void feedTraces(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database)
{
    // A text is given without a time and is stamped with the time the feed has reached: "a"
    // follows a span that ends at 500 and is listed as a@500.
    TimedFeed feed(builder, database);
    feed.enter(0);
    feed.span("work", 400, 500);
    feed.text(".trace", "a");
    feed.startFrame(1000);
    feed.span("work", 1400, 1500);
    feed.text(".trace", "b");
    feed.text(".other", "x");
    feed.span("tail", 1900, 2000);
    // The span before it ends at 2000, so "c" is stamped 2000, exactly where the next frame
    // starts. It could be counted on both sides of that border or on neither.
    feed.text(".trace", "c");
    feed.startFrame(2000);
    feed.span("work", 2400, 2500);
    feed.text(".trace", "d");
    feed.startFrame(3000);
    feed.startFrame(4000);
}

class Traces : public ScriptLibraries {
protected:
    // Turns the list into one string such as "a@500 b@1500", in list order. A nil list becomes
    // "nothing", which keeps it apart from an empty list, shown as an empty string.
    std::string traces(uint32_t id, const char* name, int first, int last)
    {
        const Outcome outcome = run("local list = TelemetryRun.queryTracesForFrame(" + idText(id) + ", '" + name + "', "
                                    + std::to_string(first) + ", " + std::to_string(last) + ")\n"
                                    "if not list then return 'nothing' end\n"
                                    "local texts = {}\n"
                                    "for _, entry in ipairs(list) do table.insert(texts, entry.trace .. '@' .. entry.timestamp) end\n"
                                    "return table.concat(texts, ' ')");
        EXPECT_EQ(outcome.status, 0) << (outcome.results.empty() ? "" : outcome.results[0]);
        return outcome.results.empty() ? "" : outcome.results[0];
    }
};

TEST_F(Traces, AValueAtTheStartOfTheNextFrameIsListedOnceFreshOrExtended)
{
    const uint32_t fresh = addRun(feedTraces);
    EXPECT_EQ(traces(fresh, ".trace", 1, 3), "a@500 b@1500 c@2000 d@2500");
    // A range that begins with this frame includes the value on its starting border, while the
    // query from 1 to 3 above lists it just once.
    EXPECT_EQ(traces(fresh, ".trace", 3, 3), "c@2000 d@2500");

    // The first run has already answered the whole range, so extending from a shorter range needs
    // a run that has not been queried.
    const uint32_t extended = addRun(feedTraces);
    // The range ending at 2 leaves out c@2000, so the later extension has to add it without
    // repeating anything before it.
    EXPECT_EQ(traces(extended, ".trace", 1, 2), "a@500 b@1500");
    EXPECT_EQ(traces(extended, ".other", 1, 3), "x@1500") << "another name leaves the cache alone";
    // A reference to the live counter, so it moves with each query; the copy in before holds the
    // value to compare with.
    uint64_t& walked = statisticsWalkCounts().traceTopLevelNodes;
    const uint64_t before = walked;
    EXPECT_EQ(traces(extended, ".trace", 1, 3), "a@500 b@1500 c@2000 d@2500");
    // The feed sends nine spans and texts before time 3000, so fewer than 6 nodes means the
    // earlier ones were not all walked again.
    EXPECT_LT(walked - before, 6u) << "the extension walks frame 2 only";
    EXPECT_EQ(traces(extended, ".trace", 1, 2), "a@500 b@1500") << "an earlier end leaves the cache alone";
    // Asking for the full range once more shows that the shorter query in between has not cut the
    // cached list.
    EXPECT_EQ(traces(extended, ".trace", 1, 3), "a@500 b@1500 c@2000 d@2500");
    // Frame 9 does not exist in this run, so the query gives no list at all.
    EXPECT_EQ(traces(extended, ".trace", 9, 9), "nothing");
}

}
}
