// Tests of peer-controlled amounts the builder refuses, and of the saturating number conversions.
#include "telemetry/database/tests/support/BuilderFixture.h"

#include "telemetry/database/NumberConversions.h"
#include "telemetry/database/TelemetryExceptions.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::BuilderFixture;

namespace {

class Hostile : public BuilderFixture {
public:
    // Sends the methods as a plain array. It carries no ticks itself, so a test sets
    // .sampler.nextSampleTicks first.
    void stack(const std::vector<uint32_t>& methods)
    {
        builder->addUintArrayValue(id(".sampler.sample"), methods.data(), uint32_t(methods.size()));
    }
};

// One refused input. The feed gets the fixture as an argument because the table of cases is built
// outside any test, before a fixture exists.
struct HostileCase {
    const char* label;
    std::function<void(Hostile&)> feed;
};

// GoogleTest finds this by argument-dependent lookup and prints the label of a failing case, where
// it would otherwise print the raw bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.label; }

class HostileTable : public Hostile, public ::testing::WithParamInterface<HostileCase> {};

}

TEST_P(HostileTable, EndsTheStreamAndKeepsWhatWasStored)
{
    enter();
    // Leaves the clock at 10, which the span overflow case needs: 10 + (UINT64_MAX - 5) passes the
    // end of 64 bits, while the same delta from 0 would fit.
    time("kept", 10);
    // Flushes the two entries above. This one is still held back when the bad input throws, which
    // is why the expected tree does not show it.
    enter();
    EXPECT_THROW(GetParam().feed(*this), UnparsableTelemetryData);
    EXPECT_EQ(tree(), ".enter@0 kept@10");
    // Index 0 of the table holds no sample, so a size of 2 allows for one sample at most.
    EXPECT_LE(db.samples.size(), 2u);
    EXPECT_LE(frameStarts().size(), 1u);
    // The forest must still be readable after the exception, so the dump walks it once more.
    std::ostringstream dump;
    db.forest.dumpMetricTree(dump, "\n", false, false);
    EXPECT_NE(dump.str().find("kept"), std::string::npos);
}

// The last argument turns each label into the test's name, so labels must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Builder, HostileTable,
    ::testing::Values(
        HostileCase{"TickCountOfAStackArray",
                    [](Hostile& h) {
                        h.value(".sampler.nextSampleTicks", INT32_MAX);
                        h.stack({1});
                    }},
        HostileCase{"NegativeTickCount",
                    [](Hostile& h) {
                        h.value(".sampler.nextSampleTicks", -1);
                        h.stack({1});
                    }},
        HostileCase{"TickCountOfASampleRecord",
                    [](Hostile& h) {
                        const uint32_t callStack[] = {1};
                        SampleData sample;
                        // One above INT32_MAX. Read as a signed number it would be negative and
                        // slip under a plain upper bound.
                        sample.tickCount = 0x80000000u;
                        sample.callStack = callStack;
                        sample.callStackLength = 1;
                        h.builder->addSamplerSample(h.id(".sampler.sample"), sample);
                    }},
        HostileCase{"TickTimesOfASampleRecord",
                    [](Hostile& h) {
                        // One tick time more than a sample may have. The tick count is left alone,
                        // so the refusal has to come from the length of the time array.
                        const std::vector<double> tickTimes(maxTicksPerSample + 1, 5.0);
                        const uint32_t callStack[] = {1};
                        SampleData sample;
                        sample.tickTimes = tickTimes.data();
                        sample.tickTimeCount = uint32_t(tickTimes.size());
                        sample.callStack = callStack;
                        sample.callStackLength = 1;
                        h.builder->addSamplerSample(h.id(".sampler.sample"), sample);
                    }},
        HostileCase{"SampledStackLongerThanABlock",
                    [](Hostile& h) {
                        h.value(".sampler.nextSampleTicks", 1);
                        // One entry more than the 65535 that AllowedAmountsAtTheLimitsAreKept
                        // stores.
                        h.stack(std::vector<uint32_t>(65536, 1));
                    }},
        HostileCase{"AllocationStackLongerThanABlock",
                    [](Hostile& h) {
                        // The first number of a group is the length of its stack. A group may
                        // claim more entries than follow, as the memory tests show, so it is the
                        // claim of 70000 that is refused here and not the two entries.
                        const uint32_t groups[] = {70000, 1, 2};
                        h.builder->addUintArrayValue(h.id(".memory.stackIdMap"), groups, 3);
                    }},
        HostileCase{"AllocationStackLengthOfAllOnes",
                    [](Hostile& h) {
                        // One more than this length wraps to 0 in 32 bits, so a check made on such
                        // a sum would let it pass.
                        const uint32_t groups[] = {UINT32_MAX};
                        h.builder->addUintArrayValue(h.id(".memory.stackIdMap"), groups, 1);
                    }},
        HostileCase{"MethodNameListOfTooManyNames",
                    [](Hostile& h) {
                        // Each zero byte ends an empty name, so the string holds one name more
                        // than a list may have while staying as short as possible.
                        const std::string names(maxMethodNamesPerList + 1, '\0');
                        h.builder->addStringList(h.id(".sampler.methodNameMap"), names.data(),
                                                 uint32_t(names.size()));
                    }},
        HostileCase{"TimeDeltaOverflowingTheClock", [](Hostile& h) { h.time("x", UINT64_MAX); }},
        HostileCase{"SpanDeltaOverflowingTheClock", [](Hostile& h) { h.span("s", 1, UINT64_MAX - 5); }}),
    [](const ::testing::TestParamInfo<HostileCase>& tested) { return std::string(tested.param.label); });

TEST_F(Hostile, AllowedAmountsAtTheLimitsAreKept)
{
    value(".sampler.nextSampleTicks", int32_t(maxTicksPerSample));
    stack(std::vector<uint32_t>(65535, 1));
    // One sample for each tick, plus the unused index 0.
    EXPECT_EQ(db.samples.size(), maxTicksPerSample + 1);
    time(".player.workerpoll", syntheticFrameInterval * maxSyntheticFramesPerStep);
    // The frame at 0 and the most that one poll may add.
    EXPECT_EQ(frameStarts().size(), maxSyntheticFramesPerStep + 1);
}

TEST_F(Hostile, VersionsAndRootsOutOfRangeSaturate)
{
    text(".player.version", "99999999999,-5,7");
    // The first part saturates, the negative one becomes 0 and the missing fourth part is 0.
    EXPECT_EQ(db.playerVersion, (std::array<uint32_t, 4>{uint32_t(INT32_MAX), 0, 7, 0}));
    builder->addDoubleValue(id(".player.root"), std::nan(""));
    EXPECT_EQ(db.playerRoot, 0u);
    builder->addDoubleValue(id(".player.root"), 1e20);
    EXPECT_EQ(db.playerRoot, UINT32_MAX);
    EXPECT_THROW(text(".tlm.version", "99999999999,1"), UnsupportedTelemetryVersion);
    // The version is stored before the exception is raised, already saturated.
    EXPECT_EQ(db.telemetryVersion.major, uint32_t(INT32_MAX));
}

TEST(NumberConversions, DoublesSaturateIntoUnsignedIntegers)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // Converting a double that is NaN or out of range to an integer is undefined in C++, so the
    // limits are tested from both sides. UINT64_MAX itself has no exact double: the nearest one is
    // 2^64, the value in the last row but one.
    const struct {
        double value;
        uint32_t as32;
        uint64_t as64;
    } cases[] = {
        {std::nan(""), 0, 0},
        {-3.5, 0, 0},
        {-infinity, 0, 0},
        {7.9, 7, 7},
        {4294967295.0, UINT32_MAX, 4294967295u},
        {4294967296.0, UINT32_MAX, 4294967296u},
        {18446744073709551616.0, UINT32_MAX, UINT64_MAX},
        {infinity, UINT32_MAX, UINT64_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saturatingUnsigned<uint32_t>(c.value), c.as32) << c.value;
        EXPECT_EQ(saturatingUnsigned<uint64_t>(c.value), c.as64) << c.value;
    }
}

TEST(NumberConversions, DecimalTextSaturatesAtThe32BitRange)
{
    // The consumed count matters as much as the value, since a caller reads on from the cursor. In
    // "  -17,3" it covers two spaces, the sign and two digits and stops at the comma. A number
    // that saturates is still consumed to its last digit, and text without a number moves nothing.
    const struct {
        const char* text;
        int32_t value;
        size_t consumed;
    } cases[] = {
        {"42x", 42, 2},
        {"  -17,3", -17, 5},
        {"+8", 8, 2},
        {"2147483647", INT32_MAX, 10},
        {"99999999999999999999", INT32_MAX, 20},
        {"-2147483648", INT32_MIN, 11},
        {"-99999999999", INT32_MIN, 12},
        {"abc", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        const std::string text(c.text);
        const char* cursor = text.data();
        // The cursor is taken by reference and moved, so this call has to come before the check of
        // the distance below.
        EXPECT_EQ(readDecimalInt32(cursor, text.data() + text.size()), c.value) << c.text;
        EXPECT_EQ(size_t(cursor - text.data()), c.consumed) << c.text;
    }
}
