// Tests of the database's memory report and its text dump.
#include "telemetry/database/tests/support/DatabaseFixture.h"
#include "telemetry/database/tests/support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::Database;
using telemetry::testing::readFixture;

// Checks the two textual views of a database: the memory report, whose lines are parsed or
// searched, and the full dump, which is compared with a stored golden text. reportMemory returns
// the total whether or not it gets a stream, so tests can measure a change by taking the total
// before and after it.
TEST_F(Database, MemoryReportListsEveryStoreAndSumsThem)
{
    std::ostringstream out;
    const uint64_t total = db.reportMemory(&out);
    EXPECT_EQ(db.reportMemory(nullptr), total);

    std::vector<std::string> names;
    uint64_t sum = 0;
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        names.push_back(line.substr(0, colon));
        // Lines with plain counts, such as "number of strings", do not end in " bytes" and stay
        // out of the sum, as does the total itself. The size test comes first because size() - 6
        // would wrap around on a shorter line.
        if (line.size() > 6 && line.compare(line.size() - 6, 6, " bytes") == 0 && names.back() != "Total database memory")
            sum += std::stoull(line.substr(colon + 2));
    }
    // ElementsAre also fixes the order, so a new or moved report line must be entered here.
    EXPECT_THAT(names, ::testing::ElementsAre(
                           "metrics", "strings", "segmentStartTimes", "segmentStartTimesData", "uintArrays",
                           "rectangles", "bitmapDataMap", "friendlyNameMap", "packageIdMap", "packages",
                           "parentPackages", "samples", "stacks", "customMetrics", "medianIntervals",
                           "intervalStats", "objectAllocationTraces", "objectAllocationStacks", "3dCommands",
                           "3dCommandMemory", "modifiedShaders", "3dShaders", "memoryCacheKeyframes",
                           "memoryCacheKeyframesData", "number of strings", "number of 3D items",
                           "Total database memory"));
    EXPECT_EQ(sum, total);
    // The leading newline ties the match to the start of a line, so a longer name ending the same
    // way cannot satisfy it.
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\nsamples: 1572864 bytes\n"));
    // The one item is the sentinel at index 0.
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\nnumber of 3D items: 1\n"));
    EXPECT_THAT(out.str(), ::testing::EndsWith("Total database memory: " + std::to_string(total) + " bytes\n"));
}

TEST_F(Database, MemoryReportCountsCustomMetricsAndValueStates)
{
    const uint32_t sample = addSample(5, {"f"});
    const uint32_t m = name("m");
    const uint32_t n = name("n");
    // Taken after the sample and both names exist, so their memory is not part of the difference.
    const uint64_t before = db.reportMemory(nullptr);
    db.samples.at(sample).customMetrics = new std::vector<CustomMetric>{{m, 1}, {n, 2}};
    // Capacity counts, not size, plus a fixed 32 bytes for the vector.
    const uint64_t customBytes = db.samples.at(sample).customMetrics->capacity() * sizeof(CustomMetric) + 32;
    // Slot 1 is reported as pMemoryCache2. Its two entries count 16 bytes each, making 32; slot 0
    // stays empty and gets no line.
    db.valueStateCheckpoints.cachedStates[1].state = std::make_unique<ValueStateMap>(ValueStateMap{{1, 2}, {3, 4}});
    db.valueStateCheckpoints.checkpoints.resize(2);
    // One entry in the first of two checkpoints gives the 16 bytes of keyframe data; the empty
    // second one adds none.
    db.valueStateCheckpoints.checkpoints[0][7] = 8;
    const uint64_t checkpointBytes = db.valueStateCheckpoints.checkpoints.capacity() * 48;

    std::ostringstream out;
    const uint64_t total = db.reportMemory(&out);
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\ncustomMetrics: " + std::to_string(customBytes) + " bytes\n"));
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\npMemoryCache2: 32 bytes\n"));
    EXPECT_THAT(out.str(), ::testing::Not(::testing::HasSubstr("pMemoryCache1")));
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\nmemoryCacheKeyframesData: 16 bytes\n"));
    EXPECT_EQ(total, before + customBytes + 32 + checkpointBytes + 16);
}

TEST_F(Database, DumpTextMatchesGolden)
{
    // Fixed times, names and metrics keep the dump identical on each run; changing one means
    // changing the golden text too.
    db.segmentLists[0].startTimes = {0, 16000, 33000};
    db.segmentLists[1].startTimes = {0, 500};
    addSample(1200, {"app::Main/run", "app::Main/tick"});
    const uint32_t withMetrics = addSample(1300, {"app::Main/run"});
    db.samples.at(withMetrics).customMetrics = new std::vector<CustomMetric>{{name(".rend"), 2}, {name(".as"), 3}};
    db.medianIntervals.append() = {2000, 1000};
    db.medianIntervals.append() = {3000, 1500};
    addCommand(1400);
    addCommand(1500);

    std::ostringstream out;
    db.dumpText(out, "\n");
    EXPECT_EQ(out.str(), readFixture("database_dump.txt"));

    std::ostringstream crlf;
    db.dumpText(crlf, "\r\n");
    // The first line break falls at the same offset in both dumps, so the other ending leaves the
    // first line's text alone.
    EXPECT_EQ(crlf.str().find("\r\n"), out.str().find('\n'));
}
