// Tests of the forest's nodes, pages, links, time segments, duration encoding and read-side searches.
#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TopLevelList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace telemetry;

namespace {

// Builds forests node by node and compares their stored fields and lookups with worked numbers or
// with a plain model. Most cases use the database's own forest, where a new node goes under the
// innermost open span and children follow from node order. The ring cases use a separate
// aggregated forest with explicit sibling links, which also accepts children under closed spans.
// Frame lookups depend on the start times in the database's first segment list, which the tests
// fill directly.
class Forest : public ::testing::Test {
protected:
    uint32_t name(const char* text) { return internString(db.strings, text); }

    // Keeps the visiting order, so comparing the vector checks the order of the children as well
    // as which they are.
    std::vector<uint32_t> children(uint32_t parent)
    {
        std::vector<uint32_t> result;
        forEachChild(forest, parent, [&](uint32_t child) { result.push_back(child); });
        return result;
    }

    // Gives the full 64-bit time, which a node alone does not hold: its startOffset counts from
    // the base time of its segment.
    uint64_t startOf(uint32_t index) { return forest.getNodeStartTime(index, forest.node(index)); }

    void addTopLevelMarkers(const std::vector<uint64_t>& times)
    {
        for (uint64_t time : times)
            forest.addMarker(name("m"), time);
    }

    TelemetryDataBase db{0};
    MetricForest& forest = db.forest;
};

// The explicit links of ring-linked forests, on an aggregated forest.
class RingLinks : public Forest {
protected:
    // The parent links only to its last child, whose next sibling is the first one, so starting
    // there yields insertion order.
    std::vector<uint32_t> ring(uint32_t parent)
    {
        std::vector<uint32_t> result;
        const uint32_t last = linked.getLastChild(parent, linked.node(parent));
        if (last == 0)
            return result;
        uint32_t child = last;
        do {
            child = linked.getNextSibling(child, linked.node(child));
            // The cap ends the walk if a damaged ring never returns to its last child, so the test
            // fails instead of hanging.
            result.push_back(child);
        } while (child != last && result.size() < 100);
        return result;
    }

    AggregateMetricForest linked{db};
};

}

TEST_F(Forest, NodeAndValueCellZeroAreReserved)
{
    // Slot 0 is occupied from the start, which lets index 0 mean "no node" in links and lookups.
    EXPECT_EQ(forest.nodes.size(), 1u);
    EXPECT_EQ(forest.valueCells.size(), 1u);
    EXPECT_EQ(forest.node(0).nameAndKind, 0xFFFFFFFFu);
    EXPECT_EQ(forest.enterNameId, 1u);
    EXPECT_STREQ(forest.getString(1), ".enter");
    // No open span is reported as 0xFFFFFFFF, whereas a missing top-level node is reported as 0.
    EXPECT_EQ(forest.getOpenSpan(), 0xFFFFFFFFu);
    EXPECT_EQ(forest.getTopLevelNode(0), 0u);

    forest.addIntValue(name("v"), 3, 5);
    EXPECT_EQ(forest.getTopLevelNode(0), 1u);
    EXPECT_EQ(forest.getTopLevelNode(1), 0u);
    EXPECT_EQ(forest.node(1).durationOrValue, 3u) << "a value of 32 bits stays in its node";
    EXPECT_EQ(forest.valueOf(forest.node(1)).read<int32_t>(), 3);
    forest.addDoubleValue(name("d"), 0.5, 6);
    EXPECT_EQ(forest.node(2).durationOrValue, 1u) << "a double takes the first cell";
    EXPECT_EQ(forest.valueOf(forest.node(2)).read<double>(), 0.5);
    // Three nodes of 16 bytes, three cells of 8 and two top-level entries of 4 make 80 bytes. The
    // integer is charged a cell although it lives in its node.
    EXPECT_EQ(forest.memoryEstimate(), 16u * 3 + 8u * 3 + 4u * 2) << "counted as a cell per value node";
}

TEST_F(Forest, SecondPageStartsAtNode65536)
{
    // Together with the reserved node 0 this makes 65537 nodes, one more than a page holds.
    for (uint32_t i = 1; i <= 65536; ++i)
        forest.addMarker(name("m"), i);
    EXPECT_EQ(forest.nodes.blockCount(), 2u);
    EXPECT_EQ(forest.topLevel.back(), 65536u);
    // Positions count from 0 and nodes from 1, so position 65534 holds node 65535.
    EXPECT_EQ(forest.topLevel[65534], 65535u);
    EXPECT_EQ(startOf(65536), 65536u);
    EXPECT_EQ(forest.memoryEstimate(), 16u * 65537 + 8u + 4u * 65536);
}

TEST_F(RingLinks, FarLinksGoThroughTheOverflowMaps)
{
    const uint32_t parent = linked.openSpan(0, name("p"), false);
    linked.addMarker(name("near"), 1);
    linked.closeSpan(2);
    // These top-level markers take nodes 3 to 40002 and push the next child more than 32767 nodes
    // away from both its parent and its sibling.
    for (int i = 0; i < 40000; ++i)
        linked.addMarker(name("m"), 3);
    const uint32_t far = linked.addChild(parent, linked.node(parent), name("far"), 4, false);
    EXPECT_EQ(far, 40003u);
    // All three links are too long to store inline: parent 1 to 40003, 40003 back to 2, and 2 on
    // to 40003.
    EXPECT_EQ(linked.node(parent).lastChild, overflowLink);
    EXPECT_EQ(linked.node(far).nextSibling, overflowLink);
    EXPECT_EQ(linked.node(2).nextSibling, overflowLink);
    EXPECT_EQ(linked.getLastChild(parent, linked.node(parent)), far);
    EXPECT_EQ(ring(parent), (std::vector<uint32_t>{2, far}));
}

TEST_F(RingLinks, LinkDeltasStayInlineExactlyInsideTheirRange)
{
    for (int i = 0; i < 70000; ++i)
        linked.addMarker(name("m"), 0);
    // Lies far enough from both ends of the 70000 nodes for links of 32768 in either direction to
    // reach real nodes.
    const uint32_t index = 35000;
    struct Case {
        uint32_t target;
        bool inline_;
    };
    // The inline range is symmetric, -32767 to 32767; a delta of -32768 already goes to the map.
    // Target 5 is a delta of -34995.
    const Case cases[] = {{index + 32767, true},  {index + 32768, false}, {index - 32767, true},
                          {index - 32768, false}, {index + 1, true},      {5, false}};
    // The same node is relinked for every case, so a link that returns inline must not be answered
    // from an older map entry.
    AggregateMetric& node = linked.node(index);
    for (const Case& c : cases) {
        linked.setNextSibling(index, node, c.target);
        EXPECT_EQ(node.nextSibling != overflowLink, c.inline_) << c.target;
        EXPECT_EQ(linked.getNextSibling(index, node), c.target);
        linked.setLastChild(index, node, c.target);
        EXPECT_EQ(node.lastChild != overflowLink, c.inline_) << c.target;
        EXPECT_EQ(linked.getLastChild(index, node), c.target);
    }
    // A last child of 0 or of the node itself means "none". The case before left an overflow link
    // here, which this must replace.
    for (const uint32_t noChild : {0u, index}) {
        linked.setLastChild(index, node, noChild);
        EXPECT_EQ(node.lastChild, 0);
        EXPECT_EQ(linked.getLastChild(index, node), 0u);
    }
}

TEST_F(RingLinks, ChildListsAreCircularInInsertionOrder)
{
    const uint32_t parent = linked.openSpan(0, name("p"), false);
    linked.addMarker(name("a"), 1);
    EXPECT_EQ(ring(parent), std::vector<uint32_t>{2});
    // An only child is its own next sibling, which keeps the ring closed.
    EXPECT_EQ(linked.getNextSibling(2, linked.node(2)), 2u);
    linked.addMarker(name("b"), 2);
    linked.addMarker(name("c"), 3);
    EXPECT_EQ(linked.getLastChild(parent, linked.node(parent)), 4u);
    EXPECT_EQ(ring(parent), (std::vector<uint32_t>{2, 3, 4}));

    // Node 99 is not in the ring, so the removal must leave it unchanged.
    linked.removeChild(parent, linked.node(parent), 99);
    EXPECT_EQ(ring(parent), (std::vector<uint32_t>{2, 3, 4}));
    linked.removeChild(parent, linked.node(parent), 3);
    EXPECT_EQ(ring(parent), (std::vector<uint32_t>{2, 4}));
    // Removing the last child must also move the parent's link back to node 2, or the ring could
    // no longer be entered.
    linked.removeChild(parent, linked.node(parent), 4);
    EXPECT_EQ(ring(parent), std::vector<uint32_t>{2});
    linked.removeChild(parent, linked.node(parent), 2);
    EXPECT_TRUE(ring(parent).empty());
}

// Random nestings of spans, closed spans, markers and values, against a plain model of every node's parent:
// children, last children and subtrees across the 64-node words of the links, spans still open included.
TEST_F(Forest, ChildrenLieInNodeOrderWhateverTheNesting)
{
    // A fixed seed repeats the same nestings on every run, so a failure can be reproduced.
    std::mt19937 random(17);
    // Entry i is the parent of node i, with 0 for top level; the first entry stands for the
    // reserved node so that indices match.
    std::vector<uint32_t> parentOf{0};
    std::vector<uint32_t> open;
    uint64_t time = 0;
    const auto check = [&] {
        std::vector<std::vector<uint32_t>> expected(parentOf.size());
        // Going through nodes in index order makes each expected child list ascending, which is
        // the order the forest must return.
        for (uint32_t index = 1; index < parentOf.size(); ++index)
            if (parentOf[index] != 0)
                expected[parentOf[index]].push_back(index);
        for (uint32_t index = 1; index < parentOf.size(); ++index) {
            ASSERT_EQ(children(index), expected[index]) << "node " << index;
            ASSERT_EQ(forest.hasChildren(index, forest.node(index)), !expected[index].empty());
            ASSERT_EQ(forest.getLastChild(index, forest.node(index)),
                      expected[index].empty() ? 0 : expected[index].back());
        }
    };
    for (int step = 0; step < 3000; ++step) {
        // Read before a span is opened, because the new span belongs to the one that was innermost
        // until then.
        const uint32_t parent = open.empty() ? 0 : open.back();
        // Choices 0 to 2 open a span, or close one when 12 are already open. Choices 3 to 5 close
        // one, or add a marker when none is open.
        const unsigned choice = random() % 10;
        if (choice < 3 && open.size() < 12) {
            open.push_back(forest.openSpan(++time, name("s"), choice == 0));
            parentOf.push_back(parent);
        } else if (choice < 6 && !open.empty()) {
            // Closing makes no node, so the model gets no entry in this branch.
            forest.closeSpan(++time);
            open.pop_back();
        } else {
            if (choice == 6) {
                forest.addClosedSpan(time, time + 1, name("c"));
                // Moves the clock to the end of the closed span so that the next node does not
                // start inside it.
                ++time;
            } else if (choice == 7) {
                forest.addIntValue(name("v"), int32_t(step), time);
            } else {
                forest.addMarker(name("m"), time);
            }
            parentOf.push_back(parent);
        }
        if (step % 500 == 0)
            check();
    }
    check();
    ASSERT_EQ(forest.nodes.size(), parentOf.size());
    // Spans may still be open after the loop; once they are abandoned the next marker must be top
    // level, hence parent 0.
    forest.abandonOpenSpans();
    forest.addMarker(name("after"), ++time);
    parentOf.push_back(0);
    check();
}

TEST_F(Forest, AChildGoesOnlyUnderTheInnermostOpenSpan)
{
    const uint32_t outer = forest.openSpan(0, name("outer"), false);
    const uint32_t inner = forest.openSpan(1, name("inner"), false);
    // The outer span is open but not innermost; the second refusal below is for a span already
    // closed.
    EXPECT_THROW(forest.addChild(outer, forest.node(outer), name("x"), 2, false), std::logic_error);
    forest.closeSpan(3);
    EXPECT_THROW(forest.addChild(inner, forest.node(inner), name("x"), 4, false), std::logic_error);
    EXPECT_EQ(forest.nodes.size(), 3u) << "a refused child is not made";
    // Closing inner makes outer the innermost span again, and the new child takes index 3 because
    // the refusals used none up.
    EXPECT_EQ(forest.addChild(outer, forest.node(outer), name("y"), 5, false), 3u);
    EXPECT_EQ(children(outer), (std::vector<uint32_t>{inner, 3}));
}

TEST(DurationEncoding, MicrosecondsBelowTwoToThe31ElseMilliseconds)
{
    struct Case {
        uint64_t duration;
        uint32_t stored;
        uint64_t readBack;
    };
    // The top bit marks milliseconds and the other 31 bits hold the number. Halves round up:
    // 2147484499 becomes 2147484 and 2147484500 becomes 2147485. Durations beyond the largest
    // storable value are capped at 2147483647 milliseconds.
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

// Each group of 64 reads back whole whatever its steps: one byte, two, whole indices, and indices below the first.
TEST(TopLevelIndices, GroupsOfEveryStepWidthReadBackWhole)
{
    // Each row gives the indices of slots 0, 1 and 63. The first two rows span exactly 255 and
    // 65535, the largest steps that fit one and two bytes.
    const std::vector<std::vector<uint32_t>> groups = {
        {1000, 1001, 1255},
        {70000, 70001, 135535},
        {5, 4000000000u, 6},
        {900, 899, 0},
        {0xFFFFFFF0u, 0xFFFFFFFEu, 3},
    };
    TopLevelList list;
    std::vector<uint32_t> expected;
    for (const std::vector<uint32_t>& ends : groups) {
        // The first, second and last index from the table, the others steps of one from the first.
        for (uint32_t slot = 0; slot < 64; ++slot) {
            // In the last row the sum wraps past 32 bits from slot 16 on, so those indices fall
            // below the first.
            const uint32_t index = slot == 0 ? ends[0] : slot == 63 ? ends[2] : slot == 1 ? ends[1] : ends[0] + slot;
            list.push_back(index);
            expected.push_back(index);
        }
    }
    // One entry beyond the five full groups, so that a partly filled group is read back too.
    list.push_back(7);
    expected.push_back(7);
    EXPECT_TRUE(list == expected);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(list[i], expected[i]) << "position " << i;
}

TEST_F(Forest, JumpOfTwoToThe32OpensATimeSegment)
{
    const uint64_t jump = uint64_t(1) << 32;
    const uint32_t span = forest.openSpan(10, name("s"), false);
    // From base time 0 this start needs more than 32 bits, so node 2 opens a new segment with
    // itself at offset 0.
    forest.addMarker(name("late"), 10 + jump);
    forest.addMarker(name("later"), 15 + jump);
    forest.closeSpan(20 + jump);
    // Measured from the second base, 10 + 2^32, this offset is 2^32 - 1, the largest that fits, so
    // no third segment opens.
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
    // The duration of 2^32 + 10 microseconds is kept in milliseconds and loses its last 306
    // microseconds: 4294967306 reads back as 4294967000.
    EXPECT_EQ(decodeDuration(forest.node(span).durationOrValue), (10 + jump) / 1000 * 1000);
}

TEST_F(Forest, TopLevelPositionAtTime)
{
    EXPECT_EQ(forest.findTopLevelPositionAtTime(7, 0, 0), 0u);
    addTopLevelMarkers({10, 20, 20, 30});
    // The result is the last position at or before the time, except that equal times give the
    // first of them: 20 gives 1, but 25 gives 2. Times before the first node give 0.
    const std::pair<uint64_t, uint32_t> cases[] = {{5, 0}, {10, 0}, {15, 0}, {20, 1}, {25, 2}, {30, 3}, {35, 3}};
    for (const auto& [time, position] : cases)
        EXPECT_EQ(forest.findTopLevelPositionAtTime(time, 0, 0), position) << time;
}

TEST_F(Forest, TopLevelIndexForFrameFollowsTheFrameList)
{
    // With no top-level nodes there is nothing to point to, even for frame 0.
    EXPECT_EQ(forest.findTopLevelIndexForFrame(0), 0xFFFFFFFFu);
    std::vector<uint64_t> times;
    for (uint64_t t = 0; t < 1000; t += 7)
        times.push_back(t);
    addTopLevelMarkers(times);
    std::vector<uint64_t>& frames = db.segmentLists[0].startTimes;
    // The list already holds the start of frame 0, so these are frames 1 onwards. Frame 1 starts
    // at 50 and resolves to the marker at 49, position 7.
    for (uint64_t start = 50; start < 1000; start += 50)
        frames.push_back(start);

    // A linear search serves as the model: the last marker that starts no later than the frame.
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
    // Frames asked for out of order and repeatedly must give the same answers as the ascending
    // pass.
    for (const int32_t frame : {7, 3, 4, 18, 2, 7, 8})
        EXPECT_EQ(forest.findTopLevelIndexForFrame(frame), expected(frame)) << frame;
}

TEST_F(Forest, FrameLookupOfALiveFrameSeesNodesThatArriveLater)
{
    addTopLevelMarkers({0, 10, 20});
    db.segmentLists[0].startTimes = {0, 10, 30};
    EXPECT_EQ(forest.findTopLevelIndexForFrame(1), 1u);
    // No node has reached the start of frame 2 at 30 yet, so the answer is the latest one, at 20.
    // It must not be kept, since a node at 30 arrives below.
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
    // A leading dot rules out a function name, yet .zq.event still counts as script activity. The
    // empty name counts as both.
    const Case cases[] = {{"pkg::Cls/run", true, true},
                          {".zq.event", false, true},
                          {".zq.doactions", false, false},
                          {".enter", false, false},
                          {"", true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(forest.isFunctionName(name(c.text)), c.function) << c.text;
        EXPECT_EQ(forest.isScriptActivityName(name(c.text)), c.scriptActivity) << c.text;
    }
    // No string has id 1000, so both answers are false, and the negative answer is cached like any
    // other.
    EXPECT_FALSE(forest.isFunctionName(1000));
    EXPECT_FALSE(forest.isScriptActivityName(1000));
    EXPECT_EQ(forest.functionNameCache.count(1000), 1u);
}

TEST_F(Forest, TopLevelAfterLastScript)
{
    // 0xFFFFFFFF means that no script node was found, while 0 means that one was found with
    // nothing after it.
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
    forest.addDoubleValue(name("d"), 1.5, 3);
    forest.isFunctionName(name("s"));
    forest.isScriptActivityName(name("s"));

    // Copied while the span is open, so the copy has to carry the open span along to be able to
    // close it itself.
    MetricForest copy(forest);
    // The function name cache starts empty in the copy, whereas the script activity cache comes
    // along with its one entry.
    EXPECT_TRUE(copy.functionNameCache.empty());
    EXPECT_EQ(copy.scriptActivityCache.size(), 1u);
    EXPECT_EQ(copy.openSpans, forest.openSpans);
    copy.addMarker(name("m"), 4);
    copy.closeSpan(10);
    copy.addMarker(name("after"), 11);
    // Overwrites the copy's integer in its node and its double in the value cell; the original
    // must still read 7 and 1.5.
    copy.node(2).durationOrValue = 8;
    copy.valueCells.at(1).write(2.5);
    EXPECT_EQ(forest.getOpenSpan(), span);
    EXPECT_EQ(children(span), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(forest.valueOf(forest.node(2)).read<int32_t>(), 7);
    EXPECT_EQ(forest.valueOf(forest.node(3)).read<double>(), 1.5);
    // The copy closed its span before adding "after", which became its second top-level node; the
    // original keeps one and its span stays open.
    EXPECT_EQ(copy.getTopLevelCount(), 2u);
    EXPECT_EQ(forest.getTopLevelCount(), 1u);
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

    // Nothing is looked up beforehand, so the threads fill the caches while others read them.
    const auto query = [&] {
        for (int round = 0; round < 20; ++round)
            for (int32_t frame = 1; frame < 50; ++frame) {
                // Markers lie 5 apart and frames 100 apart, so each frame starts exactly on a
                // marker, 20 positions after the one before.
                EXPECT_EQ(forest.findTopLevelIndexForFrame(frame), uint32_t(frame * 20));
                EXPECT_TRUE(forest.isFunctionName(names[size_t(frame * 10 + round) % names.size()]));
                // A different stride from the line above makes the two name caches fill in
                // different orders.
                EXPECT_TRUE(forest.isScriptActivityName(names[size_t(frame * 7 + round) % names.size()]));
            }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back(query);
    // The threads use locals of this test by reference, so all must finish before it returns.
    for (std::thread& reader : readers)
        reader.join();
}
