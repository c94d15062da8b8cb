// TelemetryRun's find functions on a listed run with known hits in its metrics, samples, allocations and 3D commands.
#include "telemetry/database/MemoryMetricData.h"
#include "telemetry/queries/FindTextMatcher.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"
#include "telemetry/queries/tests/support/TimedFeed.h"
#include "telemetry/threed/CommandArena.h"
#include "telemetry/threed/tests/support/FakeCommand3D.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace telemetry::testing {
namespace {

using quelt3d::commands::CommandType;

// Frames of 1000 us; frame 4 (0-based) is in progress. "needle" is in a metric at 1200, a sample
// at 2300, an allocation at 3300 and a metric at 4500; "tie" is in a metric, a sample and an
// allocation at 2600, where a 3D command is recorded too; "blit" enters the redrawn regions.
class SearchRun : public TimedFeed {
public:
    SearchRun(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database)
        : TimedFeed(builder, database), builder_(builder)
    {
        methodNames(std::string("game::needleFunc\0tie::sampled\0", 30));
        enter(0);
        span("warmup", 100, 200);
        startFrame(1000);
        span("needle.metric", 1200, 1300);
        startFrame(2000);
        sample(2300, {1});
        span("lead.in", 2500, 2600);
        command();
        allocate(2600, "tie.Type");
        sample(2600, {2});
        span("tie.span@2600", 2600, 2650);
        startFrame(3000);
        span(".rend.region.blit", 3100, 3150);
        allocate(3300, "NeedleType");
        startFrame(4000);
        span("needle.late", 4500, 4600);
        startFrame(5000);
    }

private:
    void command()
    {
        void* memory = builder_.getActiveCommandArena().allocate(sizeof(FakeCommand3D));
        builder_.addThreeDCommand(id(".3d.call"), new (memory) FakeCommand3D(CommandType::Cmd_Context3D_clear, 16));
    }

    void allocate(uint64_t time, std::string_view type)
    {
        ObjectAllocationMetricData record;
        record.time = time;
        record.id = time;
        record.size = 8;
        record.type = id(type);
        builder_.addMemoryMetricData(id(".memory.newObject"), record);
    }

    TelemetryDataBaseBuilder& builder_;
};

class Searches : public ScriptLibraries {
protected:
    Searches()
    {
        run_ = idText(addRun([](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
            SearchRun feed(builder, database);
        }));
        expectResults("TelemetryRun.setMetricSummaryTable(" + run_
                          + ", {{prefix = '.rend.region', value = 'regions', parentValue = 1}})",
                      {});
    }

    // frameNumber and panel, or "none".
    std::string find(int frame, bool backwards, const std::string& text, bool verbose = false)
    {
        const Outcome outcome = run("local found = TelemetryRun.findNextFrameContainingString(" + run_ + ", "
                                    + std::to_string(frame) + ", " + (backwards ? "true" : "false") + ", "
                                    + (verbose ? "true" : "false") + ", '" + text
                                    + "') if found then return found.frameNumber .. ' ' .. found.panel end"
                                      " return 'none'");
        EXPECT_EQ(outcome.status, 0) << text;
        return outcome.results.empty() ? "" : outcome.results[0];
    }

    std::string run_;
};

TEST_F(Searches, EachSourceForwardsAndBackwardsWithWrapArounds)
{
    const struct {
        int frame;
        bool backwards;
        const char* found;
    } cases[] = {
        {1, false, "2 MetricSequence"},
        {3, false, "3 Sampler"},
        {4, false, "4 MemoryAllocations"},
        {5, false, "2 MetricSequence"},  // the hit in the frame in progress does not count; from the start
        {9, false, "2 MetricSequence"},
        {4, true, "3 Sampler"},
        {3, true, "2 MetricSequence"},
        {2, true, "4 MemoryAllocations"},  // nothing before frame 2: from the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(find(c.frame, c.backwards, "NEEDLE"), c.found) << c.frame << (c.backwards ? " backwards" : "");
    EXPECT_EQ(find(3, false, "blit"), "4 RedrawnRegions");
    EXPECT_EQ(find(1, true, "needle.metric"), "2 MetricSequence");  // a metric alone, from the end
    EXPECT_EQ(find(1, false, "absent"), "none");
    EXPECT_EQ(find(1, true, "absent"), "none");
}

TEST_F(Searches, OnEqualTimesTheLaterSourceWins)
{
    const struct {
        const char* text;
        const char* found;
    } cases[] = {
        {"tie", "3 MemoryAllocations"},    // metric, sample and allocation
        {"tie.span", "3 MetricSequence"},  // the metric alone
        {"tie::", "3 Sampler"},            // the sample alone
        {"@2600", "3 Quelt3dRendering"},   // the metric and the command
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(3, false, c.text), c.found) << c.text;
        EXPECT_EQ(find(4, true, c.text), c.found) << c.text << " backwards";
    }
    EXPECT_EQ(find(1, false, "data 16", true), "3 Quelt3dRendering");
    EXPECT_EQ(find(1, false, "data 16", false), "none");
}

TEST_F(Searches, AChangedTextForgetsTheResultsOfTheLastOne)
{
    TelemetryDataBase database(0);
    FindTextMatcher matcher(database);
    const uint32_t name = internString(database.strings, "needle.metric");
    matcher.setPattern("Needle");
    EXPECT_TRUE(matcher.matches(name, false, false, nullptr));
    matcher.setPattern("needle");
    EXPECT_TRUE(matcher.matches(name, false, false, nullptr));
    matcher.setPattern("metrics");
    EXPECT_FALSE(matcher.matches(name, false, false, nullptr));
    for (const auto& [candidate, holds] : {std::pair{"", false}, {"METRIC", false}, {"a.Metrics", true},
                                           {"\xc3\xa9metrics", true}})
        EXPECT_EQ(matcher.contains(candidate), holds) << candidate;
    matcher.setPattern("\xc3\xa9");
    EXPECT_FALSE(matcher.contains("\xc3\x89")) << "bytes beyond ASCII are compared as they are";
}

// FeedHandler shows a value as "name=value" here: values are found by that text, not only by name.
TEST_F(Searches, AValueIsFoundByTheTextItIsShownAs)
{
    run_ = idText(addRun([](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
        TimedFeed feed(builder, database);
        feed.enter(0);
        feed.startFrame(1000);
        feed.mark("tick", 1500);
        feed.text(".log", "trace 0");
        feed.startFrame(2000);
        feed.mark("tick", 2500);
        feed.value(".count", 77);
        feed.startFrame(3000);
        feed.startFrame(4000);
    }));
    EXPECT_EQ(find(1, false, "trace 0"), "2 MetricSequence");
    EXPECT_EQ(find(3, true, "TRACE 0"), "2 MetricSequence");
    EXPECT_EQ(find(1, false, "count=77"), "3 MetricSequence");
    EXPECT_EQ(find(1, false, "trace 1"), "none");
    expectResults("FeedHandler.valueMetricToString = function() error('no text') end", {});
    EXPECT_EQ(find(1, false, "trace"), "none");
}

// Shown texts match in any case, each text afresh after others were searched for; a search from
// the end (a backwards wrap-around, or a start past the run) meets the metrics too.
TEST_F(Searches, ValueTextsMatchInAnyCaseWhateverWasSearchedBefore)
{
    run_ = idText(addRun([](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
        TimedFeed feed(builder, database);
        feed.enter(0);
        for (uint64_t k = 1; k <= 16; ++k) {
            feed.startFrame(1000 * k);
            feed.mark("tick", 1000 * k + 500);
            feed.text(".log", "second" + std::to_string(k - 1));
        }
        feed.startFrame(17000);
    }));
    const struct {
        int frame;
        bool backwards;
        const char* text;
        const char* found;
    } searches[] = {
        {1, false, "second4", "6 MetricSequence"},
        {7, false, "second8", "10 MetricSequence"},
        {11, false, "SECOND12", "14 MetricSequence"},
        {14, true, "Second1", "13 MetricSequence"},
        {14, true, "SECOND12", "14 MetricSequence"},
        {3, true, "second4", "6 MetricSequence"},
        {40, true, "second14", "16 MetricSequence"},
    };
    for (const auto& s : searches)
        EXPECT_EQ(find(s.frame, s.backwards, s.text), s.found) << s.text << " from " << s.frame;
}

TEST_F(Searches, TheMetricSearchGivesTheFrameOrZero)
{
    const std::string call = "return TelemetryRun.findNextFrameContainingMetric(" + run_ + ", ";
    expectResults(call + "1, 'needle.metric')", {"2"});
    expectResults(call + "3, 'needle.metric')", {"0"});
    expectResults(call + "1, 'needle.late')", {"5"});
    expectResults(call + "9, 'needle.late')", {"0"});
}

TEST_F(Searches, TheFramesWithThreeDCommands)
{
    expectResults("return TelemetryRun.getFirstAndLastFrameWith3dData(" + run_ + ")", {"3", "3", "false"});
    const uint32_t none = addRun([](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
        TimedFeed feed(builder, database);
        feed.startFrame(1000);
    });
    expectResults("return select('#', TelemetryRun.getFirstAndLastFrameWith3dData(" + idText(none) + "))", {"0"});
}

// Frames of 10 ms whose ".zq" spans are the scripts' time (category 8): 4 ms in frame 0, 8 ms of
// which 7 ms ".zq.doactions" in frame 1, 8 ms of nothing else in frame 2.
void feedScriptFrames(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database, bool withSample)
{
    TimedFeed feed(builder, database);
    feed.methodNames(std::string("f\0", 2));
    feed.enter(0);
    feed.span(".zq.work", 1000, 5000);
    feed.startFrame(10000);
    feed.span(".zq.doactions", 11500, 18500);
    feed.span(".zq.work", 11000, 19000);
    feed.startFrame(20000);
    feed.span(".zq.work", 21000, 29000);
    for (uint64_t frame = 3; frame <= 5; ++frame)
        feed.startFrame(frame * 10000);
    if (withSample)
        feed.sample(45000, {1});
    feed.startFrame(60000);
}

TEST_F(Searches, MissingSamplesWantMoreThanFiveMillisecondsOfScriptLargelyUncovered)
{
    const auto runOf = [&](bool withSample) {
        const std::string id = idText(addRun([withSample](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
            feedScriptFrames(builder, database, withSample);
        }));
        expectResults("TelemetryRun.setCategoryTable(" + id + ", {{prefix = '.zq', value = 8}})", {});
        return "return TelemetryRun.findNextFrameWithMissingSamples(" + id + ", ";
    };
    const std::string sampled = runOf(true);
    expectResults(sampled + "1)", {"3"});
    expectResults(sampled + "3)", {"3"});
    expectResults(sampled + "4)", {"0"});  // no sample from frame 6 on ends the search
    expectResults(runOf(false) + "1)", {"0"});
}

}
}
