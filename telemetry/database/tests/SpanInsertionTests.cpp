// Tests of span, marker and value insertion and of the rules for times that run backwards.
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using namespace telemetry;

namespace {

// The expected line is this prefix, the node's name, " at " and the time the node was moved to,
// not the earlier time that was passed in.
const std::string overlapPrefix = "Had an illegal span overlap while outOfOrderTimesOK == true. ";

class Insertion : public ::testing::Test {
protected:
    uint32_t name(const char* text) { return internString(db.strings, text); }
    uint64_t startOf(uint32_t index) { return forest.getNodeStartTime(index, forest.node(index)); }
    // The stored word is shared between durations and values, so a span's duration has to go
    // through the decoder.
    uint64_t durationOf(uint32_t index) { return decodeDuration(forest.node(index).durationOrValue); }
    MetricKind kind(uint32_t index) { return kindOf(forest.node(index)); }

    std::vector<uint32_t> children(uint32_t parent)
    {
        std::vector<uint32_t> result;
        forEachChild(forest, parent, [&](uint32_t child) { result.push_back(child); });
        return result;
    }
    // Reads whatever node comes first below the span, without checking that it is a value; the
    // tests use this for spans that have no value child.
    ValueCell firstChildValue(uint32_t span) { return forest.valueOf(forest.node(firstChild(forest, span))); }

    // What a refused insertion must leave untouched.
    struct Snapshot {
        // The forest's lastTime is left out on purpose of comparison: a refused close still
        // advances it, so tests check it separately.
        uint32_t nodes;
        uint32_t cells;
        size_t topLevel;
        std::vector<uint32_t> openSpans;
        bool operator==(const Snapshot& other) const
        {
            return nodes == other.nodes && cells == other.cells && topLevel == other.topLevel
                   && openSpans == other.openSpans;
        }
    };
    Snapshot snapshot() const
    {
        return {forest.nodes.size(), forest.valueCells.size(), forest.topLevel.size(), forest.openSpans};
    }

    // Must stay declared before the forest reference, which is bound to a member of it during
    // construction.
    TelemetryDataBase db{0};
    MetricForest& forest = db.forest;
};

}

TEST_F(Insertion, SpanRecordsStartAndDuration)
{
    const uint32_t span = forest.openSpan(100, name("f"), false);
    EXPECT_EQ(forest.getOpenSpan(), span);
    forest.closeSpan(250);
    EXPECT_EQ(forest.topLevel, std::vector<uint32_t>{span});
    EXPECT_EQ(kind(span), MetricKind::Span);
    EXPECT_EQ(startOf(span), 100u);
    EXPECT_EQ(durationOf(span), 150u);
    EXPECT_TRUE(forest.openSpans.empty());
    EXPECT_EQ(forest.lastTime, 250u);
}

TEST_F(Insertion, NodesNestUnderTheInnermostOpenSpan)
{
    const uint32_t a = forest.openSpan(100, name("A"), false);
    forest.addIntValue(name("v"), -42, 120);
    const uint32_t b = forest.openSpan(130, name("B"), false);
    forest.closeSpan(140);
    forest.closeSpan(200);
    // Node 0 is the sentinel and the span took 1, so the value added next is node 2.
    const uint32_t v = 2;
    // Children come back in insertion order, values and spans mixed. The inner span is listed here
    // only and not at top level.
    EXPECT_EQ(children(a), (std::vector<uint32_t>{v, b}));
    EXPECT_TRUE(children(b).empty());
    EXPECT_EQ(durationOf(b), 10u);
    EXPECT_EQ(durationOf(a), 100u);
    EXPECT_EQ(kind(v), MetricKind::Integer);
    EXPECT_EQ(forest.valueOf(forest.node(v)).read<int32_t>(), -42);
    EXPECT_EQ(forest.topLevel, std::vector<uint32_t>{a});
}

TEST_F(Insertion, SpanWithValueHasItsValueAsFirstChild)
{
    const uint32_t span = forest.openSpan(10, name("load"), true);
    forest.addDoubleValue(name("ratio"), 0.25, 10);
    forest.addMarker(name("m"), 11);
    forest.closeSpan(12);
    EXPECT_EQ(kind(span), MetricKind::SpanWithValue);
    EXPECT_EQ(firstChildValue(span).read<double>(), 0.25);
    // Node 3 is the marker, after the span and its value. It carries no value and takes no cell,
    // so the cells are the sentinel and the ratio.
    EXPECT_EQ(forest.node(3).durationOrValue, 0u);
    EXPECT_EQ(forest.valueCells.size(), 2u);
}

TEST_F(Insertion, SpanWithValueLackingItsValueReadsNoCell)
{
    const uint32_t empty = forest.openSpan(10, name("empty"), true);
    forest.closeSpan(11);
    // The first child of this span is another span with a duration of 5000. That number sits in
    // the word a value node would use, and must not be taken for a cell index.
    const uint32_t wrong = forest.openSpan(20, name("wrong"), true);
    forest.openSpan(21, name("inner"), false);
    forest.closeSpan(5021);
    forest.closeSpan(5022);
    // Index 0, the sentinel, stands for "no child".
    EXPECT_EQ(firstChild(forest, empty), 0u);
    EXPECT_EQ(firstChildValue(wrong).read<uint64_t>(), 0u) << "a span's duration is no value";
    EXPECT_EQ(forest.valueCells.size(), 1u);
}

TEST_F(Insertion, SpanLeftOpenReadsBackWithDurationZero)
{
    const uint32_t span = forest.openSpan(10, name("open"), false);
    forest.addMarker(name("m"), 50);
    // The duration is set on closing; the marker at 50 moves the forest's time on but gives the
    // open span no provisional length.
    EXPECT_EQ(durationOf(span), 0u);
}

TEST_F(Insertion, EarlierSpanStartsFollowTheRunsRules)
{
    struct Case {
        const char* what;
        const char* name;
        std::array<uint32_t, 4> version;
        bool outOfOrder;
        bool throws;
        bool message;
    };
    const Case cases[] = {
        {"function name, new player", "pkg::C/f", {11, 6, 0, 0}, false, false, false},
        {"function name, flag set", "pkg::C/f", {11, 6, 0, 0}, true, false, false},
        {"metric, flag set", ".rend.x", {12, 0, 0, 0}, true, false, true},
        {"metric, player 11.5", ".rend.x", {11, 5, 9, 9}, false, false, false},
        {"metric, unknown player", ".rend.x", {0, 0, 0, 0}, false, false, false},
        {"metric, player 11.6", ".rend.x", {11, 6, 0, 0}, false, true, false},
        {"metric, player 12", ".rend.x", {12, 0, 0, 0}, false, true, false},
    };
    for (const Case& c : cases) {
        // A new database for each case, since the last time, the flag and the nodes would
        // otherwise carry over.
        TelemetryDataBase fresh(0);
        MetricForest& f = fresh.forest;
        fresh.playerVersion = c.version;
        f.outOfOrderTimesOK = c.outOfOrder;
        f.addMarker(internString(fresh.strings, "m"), 100);
        const uint32_t id = internString(fresh.strings, c.name);
        ::testing::internal::CaptureStdout();
        if (c.throws) {
            EXPECT_THROW(f.openSpan(90, id, false), UnparsableTelemetryData) << c.what;
            // Only the sentinel and the marker: the refused span left no node and is not open.
            EXPECT_EQ(f.nodes.size(), 2u) << c.what;
            EXPECT_TRUE(f.openSpans.empty()) << c.what;
        } else {
            const uint32_t span = f.openSpan(90, id, false);
            // An accepted early start is moved up to the last time, 100, so start times in the
            // forest do not decrease.
            EXPECT_EQ(f.getNodeStartTime(span, f.node(span)), 100u) << c.what;
        }
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, c.message ? overlapPrefix + c.name + " at 100\n" : "") << c.what;
    }
}

TEST_F(Insertion, CloseWithNothingOpenRaisesAndKeepsTheForest)
{
    const uint32_t span = forest.openSpan(10, name("s"), false);
    forest.closeSpan(20);
    const Snapshot before = snapshot();
    // The time is taken over before the missing span is noticed. The forest keeps its nodes and
    // the finished span its duration of 10, but lastTime becomes 30.
    EXPECT_THROW(forest.closeSpan(30), UnparsableTelemetryData);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(durationOf(span), 10u);
    EXPECT_EQ(forest.lastTime, 30u);
    // The forest stays usable after the raise: a marker at the time just reached is accepted as a
    // second top-level node.
    forest.addMarker(name("m"), 30);
    EXPECT_EQ(forest.topLevel.size(), 2u);
}

TEST_F(Insertion, EarlierEndsAndPointsRaiseUnlessTheSourceMayReorder)
{
    const uint32_t span = forest.openSpan(100, name("s"), false);
    forest.addMarker(name("m"), 150);
    const Snapshot before = snapshot();
    // The end lies after the span's own start at 100 but before the marker at 150; the comparison
    // is with the last time seen, not with the start.
    EXPECT_THROW(forest.closeSpan(120), UnparsableTelemetryData);
    EXPECT_THROW(forest.addMarker(name("m"), 149), UnparsableTelemetryData);
    EXPECT_THROW(forest.addIntValue(name("i"), 1, 149), UnparsableTelemetryData);
    EXPECT_THROW(forest.addStringValue(name("s"), 1, 0), UnparsableTelemetryData);
    EXPECT_TRUE(snapshot() == before);
    // Unlike a close with nothing open, a time that runs backwards leaves the last time alone.
    EXPECT_EQ(forest.lastTime, 150u);

    forest.outOfOrderTimesOK = true;
    ::testing::internal::CaptureStdout();
    // With the flag set the same kinds of call succeed, with their time raised to 150 and one
    // message each.
    forest.addBoolValue(name("flag"), true, 140);
    forest.closeSpan(120);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // The message for the close names ".enter" and not the span's own name "s".
    EXPECT_EQ(printed, overlapPrefix + "flag at 150\n" + overlapPrefix + ".enter at 150\n");
    // The refused insertions used up no index: the span is 1, the marker 2 and the flag 3.
    EXPECT_EQ(startOf(3), 150u);
    // The end was raised from 120 to 150, giving 150 - 100 = 50 instead of 20.
    EXPECT_EQ(durationOf(span), 50u);
}

TEST_F(Insertion, NameIdsBeyond24BitsAreRefusedBeforeAnythingChanges)
{
    const uint32_t outer = forest.openSpan(5, name("outer"), false);
    const Snapshot before = snapshot();
    // The first id that no longer fits the 24 bits a node has for its name.
    const uint32_t tooWide = maxNameId + 1;
    EXPECT_THROW(forest.openSpan(10, tooWide, false), UnparsableTelemetryData);
    EXPECT_THROW(forest.addMarker(tooWide, 10), UnparsableTelemetryData);
    EXPECT_THROW(forest.addDoubleValue(0xFFFFFFFFu, 1.0, 10), UnparsableTelemetryData);
    EXPECT_THROW(forest.addChild(outer, forest.node(outer), tooWide, 10, false), UnparsableTelemetryData);
    EXPECT_TRUE(snapshot() == before);
    // The name is checked before the time is taken over; otherwise the refused calls at 10 would
    // have moved it on from 5.
    EXPECT_EQ(forest.lastTime, 5u);

    forest.addMarker(maxNameId, 10);
    // The largest id is still valid, and with all its bits set the node's kind must read back
    // unchanged.
    EXPECT_EQ(nameIdOf(forest.node(2)), maxNameId);
    EXPECT_EQ(kind(2), MetricKind::Marker);
}

TEST_F(Insertion, NestingIsLimited)
{
    const uint32_t depth = MetricForest::maxSpanDepth;
    for (uint32_t i = 0; i < depth; ++i)
        forest.openSpan(i, name("deep"), false);
    const Snapshot before = snapshot();
    // Exactly maxSpanDepth spans may be open at once; one more is refused without disturbing those
    // already open.
    EXPECT_THROW(forest.openSpan(depth, name("deep"), false), UnparsableTelemetryData);
    EXPECT_TRUE(snapshot() == before);
    // Closing still works at the limit and ends the innermost accepted span, as the refused one
    // was not pushed.
    forest.closeSpan(depth);
    EXPECT_EQ(forest.openSpans.size(), depth - 1);
}

TEST_F(Insertion, AbandonedSpansMarkTheCurrentFrameIncomplete)
{
    // Frames start at 0, 100 and 200, so the spans opened at 210 and 220 lie in frame 2.
    // Abandoning them must mark that frame and leave the earlier frame 1 complete.
    db.segmentLists[0].startTimes = {0, 100, 200};
    forest.openSpan(210, name("a"), false);
    forest.openSpan(220, name("b"), false);
    forest.abandonOpenSpans();
    EXPECT_TRUE(forest.openSpans.empty());
    EXPECT_TRUE(forest.isIncompleteFrame(2));
    EXPECT_FALSE(forest.isIncompleteFrame(1));
}
