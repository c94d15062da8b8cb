// Tests of the builder's samples in their three forms, method names and the sampling intervals.
#include "telemetry/database/tests/support/BuilderFixture.h"

#include "telemetry/database/TelemetryExceptions.h"

#include <deque>
#include <sstream>
#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::BuilderFixture;

namespace {

class Sampler : public BuilderFixture {
public:
    void stack(std::vector<uint32_t> methods)
    {
        builder->addUintArrayValue(id(".sampler.sample"), methods.data(), uint32_t(methods.size()));
    }
    void methodNames(const std::string& bytes)
    {
        builder->addStringList(id(".sampler.methodNameMap"), bytes.data(), uint32_t(bytes.size()));
    }

    std::vector<uint64_t> sampleTimes()
    {
        std::vector<uint64_t> times;
        for (uint32_t i = 1; i < db.samples.size(); ++i)
            times.push_back(db.samples.at(i).time);
        return times;
    }

    // The arrays must outlive the record.
    static SampleData record(uint64_t at, uint32_t ticks, const std::vector<double>& tickTimes,
                             const std::vector<uint32_t>& callStack)
    {
        SampleData sample;
        sample.time = at;
        sample.tickCount = ticks;
        sample.tickTimes = tickTimes.data();
        sample.tickTimeCount = uint32_t(tickTimes.size());
        sample.callStack = callStack.data();
        sample.callStackLength = uint32_t(callStack.size());
        return sample;
    }
};

}

TEST_F(Sampler, StackArrayIsSampledAtMedianSpacingAndResolvedAtTheFlush)
{
    methodNames(std::string("inner\0outer\0", 12));
    value(".sampler.medianInterval", 1000);
    value(".sampler.nextSampleTicks", 3);
    // Bit 29 is set on top of 10000 and has no part in the stored time. The last tick falls on
    // 10000 and the other two lie 1000 and 2000 before it.
    value(".sampler.nextSampleTime", 10000 | (1 << 29));
    stack({1, 2});
    EXPECT_EQ(sampleTimes(), (std::vector<uint64_t>{8000, 9000, 10000}));
    // The ticks of one sample share a stack, so resolving it once serves all three.
    EXPECT_EQ(db.samples.at(1).stackIndex, db.samples.at(3).stackIndex);
    // Stacks are stored last entry first, and before the flush these are still method numbers.
    EXPECT_EQ(stackOf(1), (std::vector<uint32_t>{2, 1}));
    enter();
    enter();
    EXPECT_EQ(stackOf(1), (std::vector<uint32_t>{id("outer"), id("inner")}));
    EXPECT_EQ(stackOf(3), stackOf(1));
    EXPECT_EQ(db.pendingFriendlyNames, (std::deque<uint32_t>{id("inner"), id("outer")}));
}

// Until a flush names them, the entries of a stack are method ids, which no reader takes for names.
TEST_F(Sampler, StacksAreReadOnlyOnceTheirMethodsAreNamed)
{
    methodNames(std::string("inner\0outer\0", 12));
    value(".sampler.nextSampleTicks", 1);
    value(".sampler.nextSampleTime", 10000);
    stack({1, 2});
    const auto sampleLine = [&] {
        std::ostringstream out;
        db.dumpText(out, "\n");
        const std::string text = out.str();
        const size_t at = text.find("\n10000");
        // Cuts out one line without its line breaks: with the match at 5 and the next break at 11,
        // it takes 5 characters from position 6.
        return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    EXPECT_EQ(sampleLine(), "10000");
    // Closing the stream names the pending stacks as a flush does, with no further entry needed.
    builder->streamClosed();
    EXPECT_EQ(sampleLine(), "10000, outer, inner");
}

TEST_F(Sampler, TickTimesPlaceTheSamplesAndTheLastOneRepeats)
{
    value(".sampler.nextSampleTicks", 3);
    value(".sampler.nextSampleTickTime", 500);
    // The fraction is dropped, giving 700. The third tick has no time left and repeats 700, which
    // moves to 701 so that times keep rising.
    builder->addDoubleValue(id(".sampler.nextSampleTickTime"), 700.9);
    stack({1});
    EXPECT_EQ(sampleTimes(), (std::vector<uint64_t>{500, 700, 701}));
}

TEST_F(Sampler, HexTextStacksAndHexMethodNamesWithCommasInNames)
{
    value(".sampler.nextSampleTicks", 1);
    value(".sampler.nextSampleTime", 50);
    // Both the prefixed form with a trailing L and bare hex digits are read, here as 10 and 31.
    text(".sampler.sample", "0x0000000aL,1f,");
    // The piece "y)" has no key and so belongs to the name before it, comma included. The
    // unfinished piece at the end is not joined.
    text(".sampler.methodNameMap", "a=draw,1f=Sprite/hit(x,y),after");
    enter();
    enter();
    EXPECT_EQ(stackOf(1), (std::vector<uint32_t>{id("Sprite/hit(x,y)"), id("draw")}));
}

TEST_F(Sampler, DecimalMethodNamesJoinPiecesWithoutAKey)
{
    // The x before the equals sign is no number, so "x=two" continues the name of 3. The key 0x4
    // still counts as 4, and 5 stays without a name.
    text(".sampler.methodNameMap", "3=one,x=two,0x4=three,tail");
    value(".sampler.nextSampleTicks", 1);
    stack({4, 3, 5});
    enter();
    enter();
    EXPECT_EQ(stackOf(1), (std::vector<uint32_t>{0, id("one,x=two"), id("three")}));
}

TEST_F(Sampler, SampleRecordsPlaceUntimedTicksBeforeTheFirstTickTime)
{
    value(".sampler.medianInterval", 1000);
    const std::vector<uint32_t> callStack{9};
    // One time for three ticks: it belongs to the last, and the others go 1000 and 2000 before it.
    // The temporary vector lives until the end of the full expression, so the record's pointer
    // holds for the call.
    builder->addSamplerSample(id(".sampler.sample"), record(0, 3, {5000.0}, callStack));
    builder->addSamplerSample(id(".sampler.sample"), record(9000, 2, {}, callStack));
    // The second time, 9600, is not after 9700, so that tick moves to 9701.
    builder->addSamplerSample(id(".sampler.sample"), record(9500, 2, {9700.0, 9600.0}, callStack));
    builder->addSamplerSample(id("other"), record(20000, 1, {}, callStack));
    EXPECT_EQ(sampleTimes(), (std::vector<uint64_t>{3000, 4000, 5000, 8000, 9000, 9700, 9701}));
}

TEST_F(Sampler, SampleTimeGuardsKeepSamplesInOrder)
{
    value(".sampler.nextSampleTicks", 1);
    // This time is not taken over: the sample lands at 1.
    builder->addDoubleValue(id(".sampler.nextSampleTime"), 2e15);
    stack({1});
    builder->addDoubleValue(id(".sampler.nextSampleTime"), 100);
    stack({1});
    // Stores no sample, yet the next one lands at 102 and not at 101.
    stack({});
    stack({1});
    EXPECT_EQ(sampleTimes(), (std::vector<uint64_t>{1, 100, 102}));
}

TEST_F(Sampler, UnnamedMethodsResolveToNoneAndALaterNumericMatchGetsItsOwnStack)
{
    methodNames(std::string("known", 5));
    value(".sampler.nextSampleTicks", 1);
    stack({1, 7});
    enter();
    enter();
    const uint32_t known = id("known");
    EXPECT_EQ(stackOf(1), (std::vector<uint32_t>{0, known}));
    // Makes the id of an already resolved name a method number as well. The next raw stack then
    // holds the same numbers as the resolved stack 1, and sharing that stack would rename its
    // entry to "second" too.
    text(".sampler.methodNameMap", std::to_string(known) + "=second,");
    stack({known, 0});
    enter();
    EXPECT_EQ(stackOf(2), (std::vector<uint32_t>{0, id("second")}));
    EXPECT_EQ(stackOf(1), (std::vector<uint32_t>{0, known}));
}

TEST_F(Sampler, StackOverflowMethodHasItsOwnName)
{
    value(".sampler.nextSampleTicks", 1);
    // This method number gets its name without any name list.
    stack({UINT32_MAX});
    enter();
    enter();
    EXPECT_EQ(stackOf(1), std::vector<uint32_t>{db.stackOverflowNameId});
}

TEST_F(Sampler, MedianIntervalsSkipRepeatsAndIntervalStatisticsShareATime)
{
    time("t", 10);
    value(".sampler.medianInterval", 1000);
    time("t", 10);
    // Repeats the current interval and adds no entry, while the 2000 below does.
    value(".sampler.medianInterval", 1000);
    value(".sampler.medianInterval", 2000);
    value(".sampler.averageInterval", 900);
    value(".sampler.maxInterval", 3000);
    ASSERT_EQ(db.medianIntervals.size(), 4u);
    EXPECT_EQ(db.medianIntervals.at(2).time, 10u);
    EXPECT_EQ(db.medianIntervals.at(3).interval, 2000u);
    // Average and maximum arrive at the same time, 20, and fill one record.
    ASSERT_EQ(db.intervalStats.size(), 2u);
    EXPECT_EQ(db.intervalStats.at(1).averageInterval, 900u);
    EXPECT_EQ(db.intervalStats.at(1).maximumInterval, 3000u);
    // The tables are kept in order of time, so stepping back behind 20 is refused.
    EXPECT_THROW(db.addMedianInterval(5, 10), UnparsableTelemetryData);
    EXPECT_THROW(db.addIntervalStat(5, 10, true), UnparsableTelemetryData);
    enter();
    enter();
    EXPECT_EQ(tree(), "t@10 t@20 .enter@20");
}
