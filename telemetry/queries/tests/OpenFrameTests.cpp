// Ranges from frame 0 over a run whose last frame is still arriving: cached answers equal fresh ones before and after more data.
#include "telemetry/database/FrameRangeWalk.h"
#include "telemetry/queries/CallTreeCopy.h"
#include "telemetry/queries/TraceCollection.h"
#include "telemetry/queries/tests/support/StatisticsRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

// Frames of 1000 us with a script span, a memory value and a trace each; frame 4 has begun and is
// open: the rest of it arrives with frame 5.
void feedFramesToTheOpenOne(StatisticsRun& run)
{
    run.enter(0);
    for (uint64_t frame = 0; frame < 5; ++frame) {
        const uint64_t start = frame * 1000;
        if (frame > 0) {
            run.enter(start);
            run.frame(int32_t(frame));
        }
        run.value(".mem.used", int32_t(1000 + frame));
        run.span(".zq.doframe", start + 100, start + 300);
        run.text(".trace", "t" + std::to_string(frame));
    }
    run.finish();
}

void feedTheRestOfTheOpenFrame(StatisticsRun& run)
{
    run.span(".rend.draw", 4500, 4700);
    run.text(".trace", "late");
    run.value(".mem.used", 2000);
    run.enter(5000);
    run.frame(5);
    run.span(".zq.doframe", 5100, 5300);
    run.finish();
}

// The statistics record, merged call tree and traces of frames 0 to last, as text.
std::string answersFromFrameZero(StatisticsRun& run, int32_t last)
{
    std::ostringstream out;
    out << StatisticsRun::dump(*run.record(0, last, ValueSummary::average), true);
    copyCallTree(run.db, 0, last, CallTreeOptions{})->dump(out, "\n", true, false);
    const std::optional<std::vector<TraceEntry>> traces = collectTraces(run.db, run.id(".trace"), 0, last);
    for (const TraceEntry& trace : *traces)
        out << trace.time << ' ' << run.db.strings.getStringOrEmpty(trace.stringId) << '\n';
    return out.str();
}

TEST(OpenFrame, RangesFromFrameZeroAnswerAlikeFreshOrExtendedBeforeAndAfterMoreData)
{
    const struct {
        int32_t last;
        uint64_t totalTime;      // while frame 4 is open
        uint64_t laterTotalTime;  // once frame 5 has begun
    } cases[] = {
        {3, 4000, 4000},  // before the open frame
        {4, 4000, 5000},  // at it: an open frame adds no time yet
        {5, 4000, 5000},  // after it
    };
    for (const auto& c : cases) {
        StatisticsRun extended, fresh, whole;
        feedFramesToTheOpenOne(extended);
        feedFramesToTheOpenOne(fresh);
        answersFromFrameZero(extended, 2);
        const std::string early = answersFromFrameZero(extended, c.last);
        EXPECT_EQ(early, answersFromFrameZero(fresh, c.last)) << "last frame " << c.last;
        EXPECT_EQ(extended.record(0, c.last)->totalTime, c.totalTime) << "last frame " << c.last;
        EXPECT_EQ(extended.record(1, c.last)->totalTime, c.totalTime - 1000) << "last frame " << c.last;

        feedTheRestOfTheOpenFrame(extended);
        feedFramesToTheOpenOne(whole);
        feedTheRestOfTheOpenFrame(whole);
        const std::string later = answersFromFrameZero(whole, c.last);
        EXPECT_EQ(answersFromFrameZero(extended, c.last), later) << "last frame " << c.last;
        EXPECT_EQ(whole.record(0, c.last)->totalTime, c.laterTotalTime) << "last frame " << c.last;
        if (c.last < 4) {
            EXPECT_EQ(early, later) << "last frame " << c.last;
        }
    }
}

// A span still open (a begin whose end has not come) has no length yet: the frames from its start
// stay out of the caches until it closes.
TEST(OpenFrame, FramesUnderASpanStillOpenStayOutOfTheCaches)
{
    const auto openALongSpan = [](StatisticsRun& run) {
        feedFramesToTheOpenOne(run);
        run.db.forest.openSpan(4400, run.id(".zq.long"), false);
        run.db.addSegmentStartTime(run.db.frameMarkerId, 5000);
        run.db.addSegmentStartTime(run.db.frameMarkerId, 6000);
        run.db.forest.addMarker(run.id(".player.timer.tick"), 6500);
    };
    StatisticsRun asked, closed;
    openALongSpan(asked);
    openALongSpan(closed);
    EXPECT_EQ(lastCompleteFrame(asked.db), 3);
    answersFromFrameZero(asked, 5);
    asked.db.forest.closeSpan(6600);
    closed.db.forest.closeSpan(6600);
    EXPECT_EQ(lastCompleteFrame(asked.db), 5);
    EXPECT_EQ(answersFromFrameZero(asked, 5), answersFromFrameZero(closed, 5));
}

}
}
