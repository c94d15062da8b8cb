// The Summary tab in the program under a private X server over a capture of known frame times and memory: for single
// frames and ranges under each time and memory option, the probe's texts beside those telemetry-script computes from
// the range's frame statistics.
#include "app/tests/support/OutputLines.h"
#include "app/tests/support/ProbeCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using app::testing::SpanRow;
using telemetry::testing::DumpOutcome;
using telemetry::testing::TimedStream;

constexpr int kFrames = 60;
constexpr int kFrameInterval = 33333;  // microseconds: 30 frames a second

// "FIRST LAST TIME MEMORY" per case, as both scripts read them from SUMMARY_CASES. Ranges start after the frame of the
// rate record, whose budget then covers all of them.
const char* const kCases = "5 5 total current;5 5 average peak;3 20 total current;3 20 average average;"
                           "10 40 total peak;4 57 average current;12 31 total average";

// Frames of 40 to 47.5 ms of a movie requesting 30 frames a second: spans of rendering, network and script time of known
// lengths, and memory totals, uses and categories that change frame by frame.
std::vector<uint8_t> summaryStream()
{
    return app::testing::categoryFrames(kFrames, kFrameInterval, [](int k, SpanRow& row, TimedStream& s) {
        row.add(".zq.tick", 3000 + k % 2 * 1500);
        s.value(".mem.total").integer(5000000 + k * 10000 + k % 3 * 70000);
        s.value(".mem.used").integer(4000000 + k * 5000);
        s.value(".mem.bitmap").integer(1000000 + k % 4 * 100000);
        s.value(".mem.script").integer(2000000 + k * 1000);
        return uint64_t(40000 + k % 4 * 2500);
    });
}

// "summary CASE KEY TEXT" lines, tab-separated, by case and key.
std::map<std::pair<int, std::string>, std::string> summaries(const std::string& out)
{
    std::map<std::pair<int, std::string>, std::string> texts;
    for (const std::string& line : app::testing::linesOf(out)) {
        const std::vector<std::string> f = app::testing::split(line, '\t', 4);
        if (f.size() >= 3 && f[0] == "summary")
            texts[{std::stoi(f[1]), f[2]}] = f.size() == 4 ? f[3] : "";
    }
    return texts;
}

bool isCategory(const std::string& key) { return app::testing::startsWith(key, "category."); }

TEST(SummaryProbe, ShowsTheRangesStatisticsAsTheQueriesGiveThem)
{
    const auto capture = telemetry::testing::writeStream("summary.bin", summaryStream());
    ::setenv("SUMMARY_CASES", kCases, 1);
    const DumpOutcome expected =
        app::testing::runExpectation(capture, std::string(SUMMARY_FIXTURES) + "/expectedSummary.lua");
    ASSERT_EQ(expected.status, 0) << expected.out << expected.err;
    const DumpOutcome probe = app::testing::runProbe("statistics/SummaryProbe.lua", capture);
    if (probe.status == 77)
        GTEST_SKIP() << probe.err;
    ASSERT_EQ(probe.status, 0) << probe.out << probe.err;

    const auto wanted = summaries(expected.out);
    const auto shown = summaries(probe.out);
    std::map<int, int> categories;
    for (const auto& [key, text] : wanted) {
        if (isCategory(key.second))
            continue;
        const auto found = shown.find(key);
        ASSERT_NE(found, shown.end()) << "case " << key.first << " " << key.second << "\n" << probe.out;
        EXPECT_EQ(found->second, text) << "case " << key.first << " " << key.second;
    }
    // Every category row the tab shows holds the value of its category.
    for (const auto& [key, text] : shown) {
        if (!isCategory(key.second))
            continue;
        const auto found = wanted.find(key);
        ASSERT_NE(found, wanted.end()) << "case " << key.first << " " << key.second << "\n" << expected.out;
        EXPECT_EQ(text, found->second) << "case " << key.first << " " << key.second;
        ++categories[key.first];
    }
    for (int index = 1; index <= 7; ++index)
        EXPECT_GE(categories[index], 5) << "case " << index << ": time rows and memory rows\n" << probe.out;
}

}
