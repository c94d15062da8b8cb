// The Summary tab in the program under a private X server over a capture of known frame times and memory: for single
// frames and ranges under each time and memory option, the probe's texts beside those telemetry-script computes from
// the range's frame statistics.
#include "telemetry/queries/tests/support/QueryFixtureStream.h"
#include "tools/tests/support/DumpProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace {

using telemetry::testing::DumpOutcome;
using telemetry::testing::TimedStream;

constexpr int kFrames = 60;
constexpr int kFramesPerSecond = 30;

// "FIRST LAST TIME MEMORY" per case, as both scripts read them from SUMMARY_CASES. Ranges start after the frame of the
// rate record, whose budget then covers all of them.
const char* const kCases = "5 5 total current;5 5 average peak;3 20 total current;3 20 average average;"
                           "10 40 total peak;4 57 average current;12 31 total average";

// Frames of 40 to 47.5 ms at a declared 30 frames a second: spans of rendering, network and script time of known
// lengths, and memory totals, uses and categories that change frame by frame.
std::vector<uint8_t> summaryStream()
{
    TimedStream s;
    uint64_t start = 0;
    for (int k = 0; k < kFrames; ++k) {
        s.startFrame(start);
        if (k == 0)
            s.value(".qvx.rate").integer(kFramesPerSecond);
        uint64_t at = start + 500;
        const auto span = [&](const char* name, uint64_t length) {
            s.span(name, at, at + length);
            at += length + 100;
        };
        span(".rend.draw", 4000 + k % 3 * 1000);
        span(".network.poll", 2000 + k % 5 * 500);
        span(".zq.tick", 3000 + k % 2 * 1500);
        s.value(".mem.total").integer(5000000 + k * 10000 + k % 3 * 70000);
        s.value(".mem.used").integer(4000000 + k * 5000);
        s.value(".mem.bitmap").integer(1000000 + k % 4 * 100000);
        s.value(".mem.script").integer(2000000 + k * 1000);
        start += 40000 + k % 4 * 2500;
    }
    s.startFrame(start);
    s.mark(".enter", start + 1000);
    return s.take();
}

// "summary CASE KEY TEXT" lines, tab-separated, by case and key.
std::map<std::pair<int, std::string>, std::string> summaries(const std::string& out)
{
    std::map<std::pair<int, std::string>, std::string> texts;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string word, number, key, text;
        if (std::getline(fields, word, '\t') && word == "summary" && std::getline(fields, number, '\t') &&
            std::getline(fields, key, '\t')) {
            std::getline(fields, text);
            texts[{std::stoi(number), key}] = text;
        }
    }
    return texts;
}

bool isCategory(const std::string& key) { return key.rfind("category.", 0) == 0; }

TEST(SummaryProbe, ShowsTheRangesStatisticsAsTheQueriesGiveThem)
{
    const auto capture = telemetry::testing::writeStream("summary.bin", summaryStream());
    ::setenv("SUMMARY_CASES", kCases, 1);
    ::setenv("PELISCA_PORT", "0", 1);
    const DumpOutcome expected = telemetry::testing::runProgram(
        TELEMETRY_SCRIPT, {"--app", capture.string(), std::string(SUMMARY_FIXTURES) + "/expectedSummary.lua"});
    ASSERT_EQ(expected.status, 0) << expected.out << expected.err;
    const DumpOutcome probe = telemetry::testing::runProgram(
        WITH_XVFB, {PELISCA, "--testtype", "probe", "--testsuite",
                    std::string(TEST_ROOT) + "/statistics/SummaryProbe.lua", capture.string()});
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
