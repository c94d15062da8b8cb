// Tests of the builder's stream clock, pending spans and values and the time-ordered flush.
#include "telemetry/database/tests/support/BuilderFixture.h"

#include "telemetry/database/TelemetryExceptions.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::BuilderFixture;

namespace {

// Feeds the builder short metric streams and compares the forest built, or the database fields
// set, with values worked out by hand. Spans and values pile up until a frame entry and are then
// put in time order, so a feed that reads the tree normally starts with enter() and ends with
// another. One test runs from a table of feeds and expected trees; the others cover the clock,
// limits, values that go straight to the database, and the context given to samples and
// allocations.
class Flush : public BuilderFixture {};

struct FlushCase {
    // Also serves as the test's name, for which GoogleTest wants only letters, digits and
    // underscores, without repeats.
    const char* label;
    std::function<void(Flush&)> feed;
    const char* tree;
};

// GoogleTest finds this overload by argument type and prints the label in place of the struct's
// raw bytes.
void PrintTo(const FlushCase& c, std::ostream* out) { *out << c.label; }

class FlushTable : public Flush, public ::testing::WithParamInterface<FlushCase> {};

}

TEST_P(FlushTable, ForestAfterTheNextFrameEntry)
{
    GetParam().feed(*this);
    // In the expected text, name[start,end]{...} is a span with its children and name@time a
    // marker or value, with =I, =D, =B, =S, =R and =A giving the kind of value. A star marks a
    // span that carries a value.
    EXPECT_EQ(tree(), GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(
    Builder, FlushTable,
    ::testing::Values(
        FlushCase{"InnerSpanArrivingFirstNestsInTheOuter",
                  [](Flush& f) {
                      f.enter();
                      // inner ends at 50 and covers [30,50]; outer ends 10 later and covers
                      // [10,60]. A span is reported when it ends, so the enclosing one arrives
                      // after its child.
                      f.span("inner", 20, 50);
                      f.span("outer", 50, 10);
                      f.enter(40);
                  },
                  ".enter@0 outer[10,60]{inner[30,50]}"},
        FlushCase{"SpanEndingWhereTheNextStartsClosesFirst",
                  [](Flush& f) {
                      f.enter();
                      f.span("a", 10, 10);
                      f.span("b", 10, 10);
                      f.enter();
                  },
                  ".enter@0 a[0,10] b[10,20]"},
        FlushCase{"ValueAtASpanStartStaysOutsideIt",
                  [](Flush& f) {
                      f.enter();
                      f.time("m", 10);
                      f.span("s", 5, 5);
                      f.enter();
                  },
                  ".enter@0 m@10 s[10,15]"},
        FlushCase{"ValueAtASpanEndComesAfterIt",
                  [](Flush& f) {
                      f.enter();
                      f.span("s", 10, 10);
                      f.time("m", 0);
                      f.enter();
                  },
                  ".enter@0 s[0,10] m@10"},
        FlushCase{"ZeroLengthSpanAtAValueTimeOpensAndClosesFirst",
                  [](Flush& f) {
                      f.enter();
                      f.time("m", 10);
                      f.span("z", 0, 0);
                      f.enter();
                  },
                  ".enter@0 z[10,10] m@10"},
        FlushCase{"ZeroLengthSpanAtALongerSpanStartStaysOutsideIt",
                  [](Flush& f) {
                      f.enter();
                      f.span("z", 0, 10);
                      // Starts at 30 - 20 = 10, the time of z; z is opened and closed before it.
                      f.span("long", 20, 20);
                      f.enter();
                  },
                  ".enter@0 z[10,10] long[10,30]"},
        FlushCase{"TestAndEmptyNamesAreDropped",
                  [](Flush& f) {
                      f.enter();
                      f.span(".test.x", 5, 5);
                      f.span("", 5, 0);
                      f.span(".te", 1, 0);
                      // .tester is kept although it begins like .test; its end at 5 shows that the
                      // dropped .test.x still moved the clock.
                      f.span(".tester", 5, 0);
                      f.enter();
                  },
                  ".enter@0 .tester[0,5]"},
        FlushCase{"ProfEnterTimeNameAndExitMakeOneSpan",
                  [](Flush& f) {
                      f.enter();
                      f.time(".prof.enter.time", 10);
                      f.text(".prof.enter.name", "render");
                      f.time(".prof.exit.time", 30);
                      f.enter();
                  },
                  ".enter@0 render[10,40]"},
        FlushCase{"EventSpanIsNamedAfterItsText",
                  [](Flush& f) {
                      f.enter();
                      f.builder->addSpanStringValue(f.id(".zq.event"), 5, 5, f.id("click"));
                      f.enter();
                  },
                  ".enter@0 .zq.event.click[0,5]"},
        FlushCase{"SpanValuesBecomeTheFirstChild",
                  [](Flush& f) {
                      f.enter();
                      // The value node takes the start time of its span, so load, ending at 5 with
                      // length 5, holds its value at 0.
                      f.builder->addSpanIntValue(f.id("load"), 5, 5, -7);
                      f.builder->addSpanBoolValue(f.id("ok"), 1, 1, true);
                      f.builder->addSpanDoubleValue(f.id("ratio"), 1, 1, 2.5);
                      f.builder->addSpanStringValue(f.id("file"), 1, 1, f.id("a.txt"));
                      f.builder->addSpanRectangleValue(f.id("dirty"), 1, 1, {0, 1, 0, 1, 0, 0, 0, 9});
                      f.enter();
                  },
                  ".enter@0 load*[0,5]{load@0=I-7} ok*[5,6]{ok@5=B1} ratio*[6,7]{ratio@6=D2.5} "
                  "file*[7,8]{file@7=S\"a.txt\"} dirty*[8,9]{dirty@8=R1}"},
        FlushCase{"ValuesOfEveryKind",
                  [](Flush& f) {
                      f.enter();
                      f.value("count", 5);
                      f.builder->addBoolValue(f.id("flag"), false);
                      f.builder->addDoubleValue(f.id("load"), 0.25);
                      f.text("title", "main");
                      f.builder->addRectangleValue(f.id("region"), {1, 2, 3, 4, 0, 0, 1, 5});
                      const uint32_t elements[] = {4, 5};
                      f.builder->addUintArrayValue(f.id("ids"), elements, 2);
                      f.enter();
                  },
                  ".enter@0 count@0=I5 flag@0=B0 load@0=D0.25 title@0=S\"main\" region@0=R1 ids@0=A1"},
        FlushCase{"PordashPresentSpanBecomesAValue",
                  [](Flush& f) {
                      f.enter();
                      // Only the end time survives: the node is an integer 0 at 5, and the length
                      // is lost.
                      f.span(".rend.pordash.present", 5, 5);
                      f.enter();
                  },
                  ".enter@0 .rend.pordash.present@5=I0"},
        FlushCase{"MetricsBeforeTheFirstEntryWaitForTheSecondAndTheLastFrameIsDropped",
                  [](Flush& f) {
                      f.time("early", 5);
                      f.enter(5);
                      f.time("mid", 5);
                      // This flush takes early, the entry at 10 and mid. The entry at 15 + 5 = 20
                      // and late stay pending, so neither shows in the tree.
                      f.enter(5);
                      f.time("late", 5);
                  },
                  "early@5 .enter@10 mid@15"}),
    [](const ::testing::TestParamInfo<FlushCase>& tested) { return std::string(tested.param.label); });

TEST_F(Flush, StreamClockIsTheSumOfDeltasAndValuesDoNotMoveIt)
{
    time("a", 7);
    span("s", 2, 5);
    value("v", 1);
    builder->addSpanIntValue(id("w"), 1, 3, 4);
    // Only the deltas count, 7 + 5 + 3; the lengths 2 and 1 do not.
    EXPECT_EQ(builder->getStreamTime(), 15u);
}

TEST_F(Flush, SpanLongerThanTheStreamIsKeptAtZeroLengthAndMarksTheForest)
{
    enter();
    span("s", 100, 40);
    enter();
    EXPECT_EQ(tree(), ".enter@0 s[40,40]");
    EXPECT_FALSE(db.forest.dataValid);
}

TEST_F(Flush, UintArraysUpTo1022ElementsAreRecorded)
{
    const std::vector<uint32_t> elements(1023, 7);
    enter();
    builder->addUintArrayValue(id("fits"), elements.data(), 1022);
    builder->addUintArrayValue(id("dropped"), elements.data(), 1023);
    enter();
    EXPECT_EQ(tree(), ".enter@0 fits@0=A1");
    // Position 1 holds the length and the 1022 elements follow at 2 to 1023, which accounts for
    // the size of 1024; the longer array has added nothing.
    EXPECT_EQ(db.uintArrays.at(1), 1022u);
    EXPECT_EQ(db.uintArrays.at(1022), 7u);
    EXPECT_EQ(db.uintArrays.size(), 1024u);
}

TEST_F(Flush, WellKnownValuesReachTheDatabase)
{
    // No frame entry is fed in this test, so these values must take effect on arrival rather than
    // at a flush.
    value(".player.root", 77);
    text(".qvx.name", "Game");
    text(".qvx.displayname", "My Game");
    text(".player.version", "11,6,2,1");
    builder->addRectangleValue(id(".player.bitmapdata"), {0, 10, 0, 10, 0, 0, 0, 42});
    EXPECT_EQ(db.playerRoot, 77u);
    EXPECT_STREQ(db.strings.getString(db.movieNameId), "Game");
    EXPECT_STREQ(db.strings.getString(db.movieDisplayNameId), "My Game");
    EXPECT_EQ(db.playerVersion, (std::array<uint32_t, 4>{11, 6, 2, 1}));
    EXPECT_EQ(db.bitmapDataMap.at(42), 1u);
    // A double is cut to its integer part, 5.9 to 5, not rounded.
    builder->addDoubleValue(id(".player.root"), 5.9);
    EXPECT_EQ(db.playerRoot, 5u);
}

TEST_F(Flush, SamplesAndAllocationsTakeTheirContextAtTheirTime)
{
    enter();
    value(".sampler.medianInterval", 1000);
    value(".sampler.nextSampleTicks", 1);
    builder->addIntValue(id(".sampler.nextSampleTime"), 20);
    const uint32_t stack[] = {1};
    builder->addUintArrayValue(id(".sampler.sample"), stack, 1);
    ObjectAllocationMetricData allocation;
    allocation.time = 30;
    allocation.id = 1;
    builder->addMemoryMetricData(id(".memory.newObject"), allocation);
    // main covers [10,50], hence both the sample at 20 and the allocation at 30, though it arrives
    // after them; their context can be settled only at the flush.
    span("main", 40, 50);
    value(".sampler.calldepth", 5);
    enter();
    ASSERT_EQ(tree(), ".enter@0 main[10,50]");
    // Index 0 is the .enter marker, so main is the second top-level node.
    const uint32_t mainNode = db.forest.topLevel[1];
    EXPECT_EQ(db.samples.at(1).contextNode, mainNode);
    ASSERT_NE(db.samples.at(1).customMetrics, nullptr);
    EXPECT_EQ(db.samples.at(1).customMetrics->at(0).nameId, id("main"));
    EXPECT_EQ(db.samples.at(1).customMetrics->at(0).callDepth, 3u);
    EXPECT_EQ(db.objectAllocationTraces.at(1).contextNode, mainNode);
}

TEST_F(Flush, ContextOutsideAnySpanIsNone)
{
    enter();
    ObjectAllocationMetricData allocation;
    allocation.time = 5;
    builder->addMemoryMetricData(id(".memory.newObject"), allocation);
    value(".sampler.nextSampleTicks", 1);
    value(".sampler.nextSampleTime", 5);
    const uint32_t stack[] = {1};
    builder->addUintArrayValue(id(".sampler.sample"), stack, 1);
    enter(10);
    // At time 5 no span is open: the context is UINT32_MAX and no custom metrics are attached.
    EXPECT_EQ(db.samples.at(1).contextNode, UINT32_MAX);
    EXPECT_EQ(db.samples.at(1).customMetrics, nullptr);
    EXPECT_EQ(db.objectAllocationTraces.at(1).contextNode, UINT32_MAX);
}

TEST_F(Flush, SpanStartingBeforeTheFlushedTimeOnANewPlayerEndsTheStreamAndKeepsTheForest)
{
    text(".player.version", "11,6");
    enter();
    time("kept", 50);
    time(".prof.enter.time", 0);
    time("x", 10);
    enter();
    // The enter time 50 gets its name only after the second entry has flushed up to 60. The third
    // entry throws, and the nodes recorded until then stay in the forest.
    text(".prof.enter.name", ".metric");
    EXPECT_THROW(enter(), UnparsableTelemetryData);
    EXPECT_EQ(tree(), ".player.version@0=S\"11,6\" .enter@0 kept@50 x@60 .enter@60");
}

TEST_F(Flush, SampleContextIsTheTopLevelNodeAfterTheLastScriptActivity)
{
    enter();
    span("main", 10, 10);
    time("after", 5);
    value(".sampler.nextSampleTicks", 1);
    value(".sampler.nextSampleTime", 20);
    const uint32_t stack[] = {1};
    builder->addUintArrayValue(id(".sampler.sample"), stack, 1);
    span(".zq.tick", 5, 15);
    value(".sampler.nextSampleTime", 31);
    builder->addUintArrayValue(id(".sampler.sample"), stack, 1);
    enter();
    ASSERT_EQ(tree(), ".enter@0 main[0,10] after@15 .zq.tick[25,30]");
    // The sample at 20 follows main, whose next top-level node is after. The sample at 31 follows
    // .zq.tick, and no node has been recorded behind it, so its context is 0 rather than the
    // UINT32_MAX expected where no span came before.
    EXPECT_EQ(db.samples.at(1).contextNode, db.forest.topLevel[2]);
    EXPECT_EQ(db.samples.at(2).contextNode, 0u);
    EXPECT_EQ(db.forest.findTopLevelAfterLastScript(), 0u);
}
