// Tests of the forest's nodes, pages, links, time segments, duration encoding and read-side searches.
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

using namespace telemetry;

namespace {

class Forest : public ::testing::Test {
protected:
    uint32_t name(const char* text) { return internString(db.strings, text); }

    std::vector<uint32_t> children(uint32_t parent)
    {
        std::vector<uint32_t> result;
        const uint32_t last = forest.getLastChild(parent, forest.node(parent));
        if (last == 0)
            return result;
        uint32_t child = last;
        do {
            child = forest.getNextSibling(child, forest.node(child));
            result.push_back(child);
        } while (child != last && result.size() < 100);
        return result;
    }

    uint64_t startOf(uint32_t index) { return forest.getNodeStartTime(index, forest.node(index)); }

    void addTopLevelMarkers(const std::vector<uint64_t>& times)
    {
        for (uint64_t time : times)
            forest.addMarker(name("m"), time);
    }

    TelemetryDataBase db{0};
    MetricForest& forest = db.forest;
};

}

TEST_F(Forest, NodeAndValueCellZeroAreReserved)
{
    EXPECT_EQ(forest.nodes.size(), 1u);
    EXPECT_EQ(forest.valueCells.size(), 1u);
    EXPECT_EQ(forest.node(0).nameAndKind, 0xFFFFFFFFu);
    EXPECT_EQ(forest.enterNameId, 1u);
    EXPECT_STREQ(forest.getString(1), ".enter");
    EXPECT_EQ(forest.getOpenSpan(), 0xFFFFFFFFu);
    EXPECT_EQ(forest.getTopLevelNode(0), 0u);

    forest.addIntValue(name("v"), 3, 5);
    EXPECT_EQ(forest.getTopLevelNode(0), 1u);
    EXPECT_EQ(forest.getTopLevelNode(1), 0u);
    EXPECT_EQ(forest.node(1).durationOrValue, 1u);
}

TEST_F(Forest, SecondPageStartsAtNode65536)
{
    for (uint32_t i = 1; i <= 65536; ++i)
        forest.addMarker(name("m"), i);
    EXPECT_EQ(forest.nodes.blockCount(), 2u);
    EXPECT_EQ(forest.topLevel.back(), 65536u);
    EXPECT_EQ(forest.topLevel[65534], 65535u);
    EXPECT_EQ(startOf(65536), 65536u);
    EXPECT_EQ(forest.memoryEstimate(), 16u * 65537 + 8u + 4u * 65536);
}

TEST_F(Forest, FarLinksGoThroughTheOverflowMaps)
{
    const uint32_t parent = forest.openSpan(0, name("p"), false);
    forest.addMarker(name("near"), 1);
    forest.closeSpan(2);
    for (int i = 0; i < 40000; ++i)
        forest.addMarker(name("m"), 3);
    const uint32_t far = forest.addChild(parent, forest.node(parent), name("far"), 4, false);
    EXPECT_EQ(far, 40003u);
    EXPECT_EQ(forest.node(parent).lastChild, overflowLink);
    EXPECT_EQ(forest.node(far).nextSibling, overflowLink);
    EXPECT_EQ(forest.node(2).nextSibling, overflowLink);
    EXPECT_EQ(forest.getLastChild(parent, forest.node(parent)), far);
    EXPECT_EQ(children(parent), (std::vector<uint32_t>{2, far}));
}

TEST_F(Forest, LinkDeltasStayInlineExactlyInsideTheirRange)
{
    for (int i = 0; i < 70000; ++i)
        forest.addMarker(name("m"), 0);
    const uint32_t index = 35000;
    struct Case {
        uint32_t target;
        bool inline_;
    };
    const Case cases[] = {{index + 32767, true},  {index + 32768, false}, {index - 32767, true},
                          {index - 32768, false}, {index + 1, true},      {5, false}};
    Metric& node = forest.node(index);
    for (const Case& c : cases) {
        forest.setNextSibling(index, node, c.target);
        EXPECT_EQ(node.nextSibling != overflowLink, c.inline_) << c.target;
        EXPECT_EQ(forest.getNextSibling(index, node), c.target);
        forest.setLastChild(index, node, c.target);
        EXPECT_EQ(node.lastChild != overflowLink, c.inline_) << c.target;
        EXPECT_EQ(forest.getLastChild(index, node), c.target);
    }
    for (const uint32_t noChild : {0u, index}) {
        forest.setLastChild(index, node, noChild);
        EXPECT_EQ(node.lastChild, 0);
        EXPECT_EQ(forest.getLastChild(index, node), 0u);
    }
}

TEST_F(Forest, ChildListsAreCircularInInsertionOrder)
{
    const uint32_t parent = forest.openSpan(0, name("p"), false);
    forest.addMarker(name("a"), 1);
    EXPECT_EQ(children(parent), std::vector<uint32_t>{2});
    EXPECT_EQ(forest.getNextSibling(2, forest.node(2)), 2u);
    forest.addMarker(name("b"), 2);
    forest.addMarker(name("c"), 3);
    EXPECT_EQ(forest.getLastChild(parent, forest.node(parent)), 4u);
    EXPECT_EQ(children(parent), (std::vector<uint32_t>{2, 3, 4}));

    forest.removeChild(parent, forest.node(parent), 99);
    EXPECT_EQ(children(parent), (std::vector<uint32_t>{2, 3, 4}));
    forest.removeChild(parent, forest.node(parent), 3);
    EXPECT_EQ(children(parent), (std::vector<uint32_t>{2, 4}));
    forest.removeChild(parent, forest.node(parent), 4);
    EXPECT_EQ(children(parent), std::vector<uint32_t>{2});
    forest.removeChild(parent, forest.node(parent), 2);
    EXPECT_TRUE(children(parent).empty());
}

TEST(DurationEncoding, MicrosecondsBelowTwoToThe31ElseMilliseconds)
{
    struct Case {
        uint64_t duration;
        uint32_t stored;
        uint64_t readBack;
    };
    const Case cases[] = {
        {0, 0, 0},
        {2147483647, 2147483647, 2147483647},
        {2147483648, 0x80000000u | 2147484u, 2147484000},
        {2147484499, 0x80000000u | 2147484u, 2147484000},
        {2147484500, 0x80000000u | 2147485u, 2147485000},
        {5000000000, 0x80000000u | 5000000u, 5000000000},
        {2147483647000, 0xFFFFFFFFu, 2147483647000},
        {UINT64_MAX, 0xFFFFFFFFu, 2147483647000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeDuration(c.duration), c.stored) << c.duration;
        EXPECT_EQ(decodeDuration(encodeDuration(c.duration)), c.readBack) << c.duration;
    }
}

TEST_F(Forest, JumpOfTwoToThe32OpensATimeSegment)
{
    const uint64_t jump = uint64_t(1) << 32;
    const uint32_t span = forest.openSpan(10, name("s"), false);
    forest.addMarker(name("late"), 10 + jump);
    forest.addMarker(name("later"), 15 + jump);
    forest.closeSpan(20 + jump);
    forest.addMarker(name("last"), 2 * jump + 9);

    EXPECT_FALSE(forest.singleSegment);
    EXPECT_EQ(forest.segmentBaseTimes, (std::vector<uint64_t>{0, 10 + jump}));
    EXPECT_EQ(forest.segmentFirstNodes, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(forest.node(2).startOffset, 0u);
    EXPECT_EQ(forest.node(3).startOffset, 5u);
    EXPECT_EQ(startOf(span), 10u);
    EXPECT_EQ(startOf(2), 10 + jump);
    EXPECT_EQ(startOf(3), 15 + jump);
    EXPECT_EQ(startOf(4), 2 * jump + 9);
    EXPECT_EQ(decodeDuration(forest.node(span).durationOrValue), (10 + jump) / 1000 * 1000);
}

TEST_F(Forest, TopLevelPositionAtTime)
{
    EXPECT_EQ(forest.findTopLevelPositionAtTime(7, 0, 0), 0u);
    addTopLevelMarkers({10, 20, 20, 30});
    const std::pair<uint64_t, uint32_t> cases[] = {{5, 0}, {10, 0}, {15, 0}, {20, 1}, {25, 2}, {30, 3}, {35, 3}};
    for (const auto& [time, position] : cases)
        EXPECT_EQ(forest.findTopLevelPositionAtTime(time, 0, 0), position) << time;
}

TEST_F(Forest, TopLevelIndexForFrameFollowsTheFrameList)
{
    EXPECT_EQ(forest.findTopLevelIndexForFrame(0), 0xFFFFFFFFu);
    std::vector<uint64_t> times;
    for (uint64_t t = 0; t < 1000; t += 7)
        times.push_back(t);
    addTopLevelMarkers(times);
    std::vector<uint64_t>& frames = db.segmentLists[0].startTimes;
    for (uint64_t start = 50; start < 1000; start += 50)
        frames.push_back(start);

    const auto expected = [&](int32_t frame) {
        const uint64_t start = frames[size_t(frame)];
        uint32_t position = 0;
        while (position + 1 < times.size() && times[position + 1] <= start)
            ++position;
        return position;
    };
    EXPECT_EQ(forest.findTopLevelIndexForFrame(0), 0u);
    EXPECT_EQ(forest.findTopLevelIndexForFrame(-1), 0xFFFFFFFFu);
    EXPECT_EQ(forest.findTopLevelIndexForFrame(int32_t(frames.size())), 0xFFFFFFFFu);
    for (int32_t frame = 1; frame < int32_t(frames.size()); ++frame)
        EXPECT_EQ(forest.findTopLevelIndexForFrame(frame), expected(frame)) << frame;
    for (const int32_t frame : {7, 3, 4, 18, 2, 7, 8})
        EXPECT_EQ(forest.findTopLevelIndexForFrame(frame), expected(frame)) << frame;
}

TEST_F(Forest, FrameLookupOfALiveFrameSeesNodesThatArriveLater)
{
    addTopLevelMarkers({0, 10, 20});
    db.segmentLists[0].startTimes = {0, 10, 30};
    EXPECT_EQ(forest.findTopLevelIndexForFrame(1), 1u);
    EXPECT_EQ(forest.findTopLevelIndexForFrame(2), 2u);
    addTopLevelMarkers({30, 40});
    EXPECT_EQ(forest.findTopLevelIndexForFrame(2), 3u);
    EXPECT_EQ(forest.findTopLevelIndexForFrame(1), 1u);
}

TEST_F(Forest, NameClassesAreCachedPerId)
{
    struct Case {
        const char* text;
        bool function;
        bool scriptActivity;
    };
    const Case cases[] = {{"pkg::Cls/run", true, true},
                          {".zq.event", false, true},
                          {".zq.doactions", false, false},
                          {".enter", false, false},
                          {"", true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(forest.isFunctionName(name(c.text)), c.function) << c.text;
        EXPECT_EQ(forest.isScriptActivityName(name(c.text)), c.scriptActivity) << c.text;
    }
    EXPECT_FALSE(forest.isFunctionName(1000));
    EXPECT_FALSE(forest.isScriptActivityName(1000));
    EXPECT_EQ(forest.functionNameCache.count(1000), 1u);
}

TEST_F(Forest, TopLevelAfterLastScript)
{
    EXPECT_EQ(forest.findTopLevelAfterLastScript(), 0xFFFFFFFFu);
    forest.addMarker(name(".rend.x"), 1);
    EXPECT_EQ(forest.findTopLevelAfterLastScript(), 0xFFFFFFFFu);
    forest.addMarker(name(".zq.event"), 2);
    EXPECT_EQ(forest.findTopLevelAfterLastScript(), 0u);
    forest.addMarker(name(".rend.y"), 3);
    EXPECT_EQ(forest.findTopLevelAfterLastScript(), 3u);
    forest.addMarker(name("f"), 4);
    EXPECT_EQ(forest.findTopLevelAfterLastScript(), 4u);
}

TEST_F(Forest, CopyOwnsItsPagesAndForgetsFunctionNames)
{
    const uint32_t span = forest.openSpan(1, name("s"), false);
    forest.addIntValue(name("v"), 7, 2);
    forest.isFunctionName(name("s"));
    forest.isScriptActivityName(name("s"));

    MetricForest copy(forest);
    EXPECT_TRUE(copy.functionNameCache.empty());
    EXPECT_EQ(copy.scriptActivityCache.size(), 1u);
    EXPECT_EQ(copy.openSpans, forest.openSpans);
    copy.closeSpan(10);
    copy.getValueSlot(2, copy.node(2))->write<int32_t>(8);
    EXPECT_EQ(forest.getOpenSpan(), span);
    EXPECT_EQ(forest.getValueSlot(2, forest.node(2))->read<int32_t>(), 7);
}

TEST_F(Forest, ConcurrentQueriesShareTheNameAndFrameCaches)
{
    std::vector<uint64_t> times;
    for (uint64_t t = 0; t < 5000; t += 5)
        times.push_back(t);
    addTopLevelMarkers(times);
    for (uint64_t start = 100; start < 5000; start += 100)
        db.segmentLists[0].startTimes.push_back(start);
    std::vector<uint32_t> names;
    for (int i = 0; i < 500; ++i)
        names.push_back(name(("pkg::C/f" + std::to_string(i)).c_str()));

    const auto query = [&] {
        for (int round = 0; round < 20; ++round)
            for (int32_t frame = 1; frame < 50; ++frame) {
                EXPECT_EQ(forest.findTopLevelIndexForFrame(frame), uint32_t(frame * 20));
                EXPECT_TRUE(forest.isFunctionName(names[size_t(frame * 10 + round) % names.size()]));
                EXPECT_TRUE(forest.isScriptActivityName(names[size_t(frame * 7 + round) % names.size()]));
            }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back(query);
    for (std::thread& reader : readers)
        reader.join();
}
