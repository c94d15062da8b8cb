// Tests of the aggregated forest: merging by call path, allocation entries, copies, dumps and CSV export.
#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/tests/support/AggregationRun.h"
#include "telemetry/database/tests/support/FakeFriendlyNameTranslator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace telemetry;
using telemetry::testing::AggregationRun;
using telemetry::testing::FakeFriendlyNameTranslator;

namespace {

// Drives an AggregateMetricForest by hand, opening and closing spans at chosen times, and checks
// the counters that build up in its nodes. A span opened while another is open becomes its child,
// and closing it adds the elapsed time to its node. Names are interned through the run that owns
// the forest's database, so an id from name() also serves a second forest over that database. The
// dump and CSV tests set some node fields directly and compare the text written.
class AggregateForest : public ::testing::Test {
protected:
    uint32_t name(const char* text) { return run.name(text); }
    AggregateMetric& at(uint32_t index) { return forest.node(index); }
    std::vector<uint32_t> children(uint32_t parent)
    {
        std::vector<uint32_t> found;
        forEachChild(forest, parent, [&](uint32_t child) { found.push_back(child); });
        return found;
    }

    // Members are constructed in declaration order, so run must stay above forest, whose
    // initializer takes run.db; on destruction the forest then goes first.
    AggregationRun run;
    AggregateMetricForest forest{run.db};
};

}

TEST_F(AggregateForest, TopLevelEntriesStaySeparateWhileEntriesBelowMergeByName)
{
    const uint32_t f = name("f");
    forest.openSpan(10, f, false);
    forest.closeSpan(30);
    forest.openSpan(50, f, false);
    forest.closeSpan(60);
    ASSERT_EQ(forest.getTopLevelCount(), 2u);
    EXPECT_EQ(at(forest.getTopLevelNode(0)).count, 1u);
    EXPECT_EQ(at(forest.getTopLevelNode(1)).count, 1u);

    AggregateMetricForest below(run.db);
    // The root is left open, so both spans of f land below it and merge instead of becoming
    // top-level entries.
    const uint32_t root = below.openSpan(0, name("root"), false);
    for (const auto& [enter, leave] : {std::pair<uint64_t, uint64_t>{10, 30}, {50, 60}}) {
        below.openSpan(enter, f, false);
        below.closeSpan(leave);
    }
    const uint32_t child = below.getLastChild(root, below.node(root));
    EXPECT_EQ(below.getNextSibling(child, below.node(child)), child);
    EXPECT_EQ(below.node(child).count, 2u);
    // The durations add up, (30 - 10) + (60 - 50) = 30, while the time stamp is the enter time of
    // the later span, 50 rather than 10.
    EXPECT_EQ(below.node(child).cumulativeTime, 30u);
    EXPECT_EQ(below.node(child).timeStamp, 50u);
    EXPECT_EQ(below.node(child).parentId, root);
}

TEST_F(AggregateForest, MarkersAndValuesAreNeverMerged)
{
    const uint32_t f = name("f");
    const uint32_t root = forest.openSpan(0, name("root"), false);
    forest.addMarker(f, 5);
    forest.openSpan(10, f, false);
    forest.closeSpan(20);
    // The third argument differs from the first span's, yet the two spans still merge into count 2
    // and time 10 + 10 = 20. The marker of the same name keeps a node of its own.
    forest.openSpan(30, f, true);
    forest.closeSpan(40);
    const std::vector<uint32_t> kids = children(root);
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kindOf(at(kids[0])), MetricKind::Marker);
    EXPECT_EQ(at(kids[1]).count, 2u);
    EXPECT_EQ(at(kids[1]).cumulativeTime, 20u);
}

TEST_F(AggregateForest, CloseWithNothingOpenChangesNothing)
{
    forest.closeSpan(100);
    const uint32_t top = forest.openSpan(10, name("f"), false);
    forest.closeSpan(15);
    // f is already closed here; if this close still reached it, its time would grow past the 15 -
    // 10 = 5 checked below.
    forest.closeSpan(100);
    EXPECT_EQ(at(top).cumulativeTime, 5u);
    EXPECT_EQ(forest.nodes.size(), 2u);
}

TEST_F(AggregateForest, EnteredNodesCarryBytesAndAllocations)
{
    const uint32_t top = forest.enterNode(7, name("root"), 100, 3);
    EXPECT_EQ(at(top).count, 1u);
    EXPECT_EQ(at(top).cumulativeBytes, 100u);
    EXPECT_EQ(at(top).cumulativeAllocations, 3u);
    uint32_t child = 0;
    for (const auto& [bytes, allocations] : {std::pair<uint64_t, uint32_t>{40, 2}, {8, 1}}) {
        child = forest.enterNode(9, name("Sprite"), bytes, allocations);
        // Closing at the enter time adds no duration but makes root the open node again; without
        // it the second Sprite would nest in the first instead of merging into 40 + 8 = 48 bytes
        // and 2 + 1 = 3 allocations.
        forest.closeSpan(9);
    }
    EXPECT_EQ(at(child).count, 2u);
    EXPECT_EQ(at(child).cumulativeBytes, 48u);
    EXPECT_EQ(at(child).cumulativeAllocations, 3u);
    EXPECT_EQ(at(child).parentId, top);
}

TEST_F(AggregateForest, CopyKeepsTheForestTotalsAndFlags)
{
    forest.openSpan(0, name("root"), false);
    forest.totalSamples = 4;
    forest.totalOmbrelTime = 5000;
    forest.incompleteData = true;
    forest.invertedObjects = true;
    AggregateMetricForest copy(forest);
    EXPECT_EQ(copy.totalSamples, 4u);
    EXPECT_EQ(copy.totalOmbrelTime, 5000u);
    EXPECT_TRUE(copy.incompleteData);
    EXPECT_TRUE(copy.invertedObjects);
    // The root was never closed, so the copy has to carry over the position in the tree as well as
    // the totals.
    EXPECT_EQ(copy.getOpenSpan(), forest.getOpenSpan());
}

TEST_F(AggregateForest, DumpShowsCountsParentsTruncationAndValues)
{
    const uint32_t root = forest.openSpan(0, name("root"), false);
    const uint32_t f = forest.openSpan(100, name("f"), false);
    forest.addIntValue(name("n"), -3, 0);
    forest.closeSpan(150);
    // The fields set here show up in f's line as tr=LR, zq=1, own=20, tb=64 and oa=2, whereas
    // tot=50 comes from the span itself, 150 - 100.
    at(f).leftTruncated = true;
    at(f).rightTruncated = true;
    at(f).isZQFunction = true;
    at(f).ownTime = 20;
    at(f).cumulativeBytes = 64;
    at(f).ownAllocations = 2;
    forest.closeSpan(0);
    forest.totalOmbrelTime = 70;
    std::ostringstream out;
    forest.dump(out, "\n", true, false);
    EXPECT_EQ(out.str(), "----- Aggregate Metric Forest ------\n"
                         "{incompleteData=false, totalSamples=0, totalOmbrelTime=70}\n"
                         "----- Metric Tree ------\n"
                         "1 top level spans\n"
                         "\n"
                         "{n=\"root\",t=0,c=1,p=0,tb=0,ob=0,ta=0,oa=0,p=0,ty=\"SP\",own=0,tot=0,zq=0,ch={\n"
                         "\t{n=\"f\",t=100,c=1,p=" + std::to_string(root)
                             + ",tb=64,ob=0,ta=0,oa=2,p=" + std::to_string(root)
                             + ",ty=\"SP\",own=20,tot=50,zq=1,tr=LR,ch={\n"
                               "\t\t{n=\"n\",t=0,c=0,p=0,tb=0,ob=0,ta=0,oa=0,p=0,ty=\"I\",v=-3},\n"
                               "\t}},\n"
                               "}},\n"
                               "\n-----3 total items\n"
                               "\n");

    // With the last two arguments swapped, the line leaves out the count c and both p entries.
    std::ostringstream sorted;
    forest.dump(sorted, "\n", false, true);
    EXPECT_NE(sorted.str().find("{n=\"f\",t=100,tb=64,ob=0,ta=0,oa=2,ty=\"SP\",own=20,tot=50,zq=1,tr=LR,ch={"),
              std::string::npos);
}

TEST_F(AggregateForest, CsvExportListsTheSpanChildrenOfEachTopLevelSpan)
{
    forest.openSpan(0, name("root"), false);
    const uint32_t draw = forest.openSpan(0, name("Game/draw"), false);
    forest.closeSpan(3000);
    const uint32_t tick = forest.openSpan(0, name("Game/tick"), false);
    forest.closeSpan(1000);
    // The marker is a child of root too but gets no line, and neither does root itself.
    forest.addMarker(name("marker"), 0);
    forest.closeSpan(0);
    at(draw).ownTime = 2000;
    at(draw).isZQFunction = true;
    at(tick).ownTime = 1000;

    FakeFriendlyNameTranslator translator;
    // A comma and quotes in the display name force CSV quoting, with inner quotes doubled;
    // Game/tick has no translation and is written under its own name.
    translator.translations["Game/draw"].displayName = "draw, \"fast\"";
    const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "PeliscaDocuments";
    std::filesystem::remove_all(folder);  // what an earlier run of the test in this process exported
    forest.exportCSV("QuerySamples", translator);

    std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(folder), {});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("QuerySamples ", 0), 0u);
    EXPECT_EQ(files[0].extension(), ".csv");
    std::ifstream in(files[0]);
    std::ostringstream text;
    text << in.rdbuf();
    // Columns are name, own time and total time, so draw gives 2000,3000.
    EXPECT_EQ(text.str(), "\"draw, \"\"fast\"\"\",2000,3000\n"
                          "Game/tick,1000,1000\n");
}
