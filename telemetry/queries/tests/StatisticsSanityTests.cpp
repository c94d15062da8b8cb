// The memory sanity checks of a finished record: corrected values, invalidData, and the limited trace lines.
#include "telemetry/queries/QueryTrace.h"
#include "telemetry/queries/tests/support/StatisticsRun.h"

#include "platform/debugoutput/DebugOutput.h"
#include "platform/debugtrace/DebugTrace.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::StatisticsRun;

namespace {

// While an object of this class lives, debug output lines are collected in it. Trace level and
// output handler are set through global functions, so two overlapping objects would disturb each
// other.
class CapturedTrace {
public:
    CapturedTrace()
    {
        platform::setTraceLevel("telemetryCore.Query", 1);
        // The handler keeps a pointer to this object, so the object must stay where it is for as
        // long as the handler is installed.
        platform::setDebugOutputHandler([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~CapturedTrace()
    {
        // The handler is taken out in the destructor body, before the member lines is destroyed;
        // otherwise a later trace line would be appended to a dead vector.
        platform::setDebugOutputHandler({});
        platform::setTraceLevel("telemetryCore.Query", 0);
    }

    std::vector<std::string> lines;
};

// Frame 0 from 0 to 1000 with the given memory values; frames 1 and 2 both start at 1000.
void feedFrames(StatisticsRun& run, const std::vector<std::pair<const char*, int32_t>>& memory)
{
    run.enter(0);
    for (const auto& [name, value] : memory)
        run.value(name, value);
    run.span(".rend.draw", 100, 200);
    run.enter(1000);
    // No time passes between the two frame marks, so frame 1 covers [1000,1000]. The zero span
    // cases depend on that.
    run.frame(1);
    run.frame(2);
    run.span(".rend.draw", 1100, 1200);
    run.finish();
}

struct SanityCase {
    const char* label;
    std::vector<std::pair<const char*, int32_t>> memory;
    // Used as both the first and the last frame of the query.
    int32_t frame;
    // The expected values per category after correction, in category order.
    std::vector<int32_t> correctedMemory;
    // The total after correction. In the parent case it is 9000 + 5000 = 14000: category 2 is a
    // child of category 1 and is not added a second time.
    uint32_t sumMemory;
    const char* traceLine;
};

}

TEST(StatisticsSanityChecks, CorrectTheRecordAndTraceAtMostOneHundredLinesPerProcess)
{
    const std::string tag = "> <telemetryCore.Query> <1> ";
    // In the last case the child's 5000 exceeds its parent's 1000, so the parent is raised to
    // 5000. Category 0 is 9000, which equals 10000 less the 1000 reported for the parent.
    const SanityCase cases[] = {
        {"zero span", {{".mem.used", 100}}, 1, {0, 0, 0, 0, 0}, 0,
         "Incorrect data: Memory metric for frame stats query over time interval [1000,1000] has a negative value"},
        {"negative category", {{".mem.used", 100}, {".mem.managed", 1000}}, 0, {0, 0, 0, 0, 0}, 0,
         "Incorrect data: Memory category 0 for frame stats query over time interval [0,1000] has a negative value"},
        {"child above its parent", {{".mem.used", 10000}, {".mem.bitmap", 1000}, {".mem.bitmap.data", 5000}}, 0,
         {9000, 5000, 5000, 0, 0}, 14000,
         "Incorrect data: Memory category 2 for frame stats query over time interval [0,1000] is greated than its "
         "parent"},
    };
    CapturedTrace trace;
    for (const SanityCase& sanity : cases) {
        SCOPED_TRACE(sanity.label);
        StatisticsRun run;
        feedFrames(run, sanity.memory);
        // One capture serves every case, so lines from the previous case and from feeding this one
        // are dropped. The first line left then belongs to the query below.
        trace.lines.clear();
        // Read before the query, because the count runs for the whole process. If the limit is
        // already used up, no line can be expected, yet the corrected values are still checked.
        const uint32_t written = incorrectDataLinesWritten();
        const FrameStatisticsRecord record = run.record(sanity.frame, sanity.frame, ValueSummary::average);
        ASSERT_TRUE(record);
        EXPECT_TRUE(record->invalidData);
        EXPECT_EQ(std::vector<int32_t>(record->memory.begin(), record->memory.end()), sanity.correctedMemory);
        EXPECT_EQ(record->sumMemory, sanity.sumMemory);
        if (written < incorrectDataLineLimit) {
            ASSERT_FALSE(trace.lines.empty());
            const std::string& line = trace.lines.front();
            // Whatever the output puts before the tag is cut off, and the rest must match to its
            // end.
            EXPECT_EQ(line.substr(line.find(tag) + tag.size()), sanity.traceLine);
        }
    }

    // A zero span writes one line per value metric until the process has written 100.
    StatisticsRun zeroSpan;
    // Three value metrics make three lines per zero span query, so the 40 queries below would
    // write 120 lines without a limit, enough to pass 100 from any starting count.
    feedFrames(zeroSpan, {{".mem.used", 1}, {".mem.bitmap", 1}, {".mem.total", 1}});
    const uint32_t before = incorrectDataLinesWritten();
    trace.lines.clear();
    for (int i = 0; i < 40; ++i)
        zeroSpan.record(1, 1);
    EXPECT_EQ(incorrectDataLinesWritten(), incorrectDataLineLimit);
    // Comparing with the remainder keeps the test independent of earlier ones: had 3 lines been
    // written before, 97 would be expected here.
    EXPECT_EQ(trace.lines.size(), incorrectDataLineLimit - before);
}

// A memory metric sent as a double has no value state; the trace says so, outside the limit.
TEST(StatisticsSanityChecks, DoubleMemoryValueIsTracedAsImpossible)
{
    StatisticsRun run;
    run.enter(0);
    run.real(".mem.used", 1.5);
    run.span(".rend.draw", 100, 200);
    run.enter(1000);
    run.frame(1);
    run.finish();
    // Capturing starts after the feed, so the single line expected below comes from the query.
    CapturedTrace trace;
    const FrameStatisticsRecord record = run.record(1, 1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->memoryStatistics->slots.size(), 0u);
    ASSERT_EQ(trace.lines.size(), 1u);
    EXPECT_NE(trace.lines[0].find("> We received an impossible value of 1.5 for the memory metric .mem.used"),
              std::string::npos)
        << trace.lines[0];
}
