// Tests of span exits and values of names the builder has already decided on, which it records without a call.
#include "telemetry/database/tests/support/BuilderFixture.h"

#include "telemetry/database/TelemetryExceptions.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::BuilderFixture;

namespace {

// Feeds the builder two spans or values of one name in turn and checks that the second is treated
// exactly like the first. Metrics are held back until the next frame entry, so a test that reads
// the tree calls enter() both before and after its feed. Times in the expected text are sums of
// the deltas so far.
class DecidedName : public BuilderFixture {};

}

// Each name's first span decides it; the second must meet the same rules as the first.
TEST_F(DecidedName, SecondSpansOfANameKeepTheRulesOfTheFirst)
{
    enter();
    for (int round = 0; round < 2; ++round) {
        span("s", 1000, 40);
        span(".test.x", 5, 5);
        span(".rend.screen", 10, 20);
        span(".rend.pordash.present", 1, 1);
    }
    enter();
    // The clock runs 40, 45, 65, 66 in the first round and 106, 111, 131, 132 in the second:
    // .test.x leaves no node but still adds its 5.
    EXPECT_EQ(tree(), ".enter@0 s[40,40] .rend.screen[55,65] .rend.pordash.present@66=I0 s[106,106] "
                      ".rend.screen[121,131] .rend.pordash.present@132=I0");
    EXPECT_FALSE(db.forest.dataValid);
    EXPECT_EQ(db.segmentLists[1].startTimes, (std::vector<uint64_t>{0, 55, 121}));
}

TEST_F(DecidedName, DeltaOverflowingTheClockIsRefusedForAKnownName)
{
    span("s", 1, 10);
    // 10 + (2^64 - 6) would wrap round to 4; the span is refused before the clock moves.
    EXPECT_THROW(span("s", 1, UINT64_MAX - 5), UnparsableTelemetryData);
    EXPECT_EQ(builder->getStreamTime(), 10u);
}

TEST_F(DecidedName, ManySpansBetweenFrameEntriesAreAllKeptInOrder)
{
    enter();
    std::string expected = ".enter@0";
    for (uint64_t i = 0; i < 300; ++i) {
        span("s", i % 3, 3);
        expected += " s[" + std::to_string(3 * i + 3 - i % 3) + "," + std::to_string(3 * i + 3) + "]";
    }
    enter();
    EXPECT_EQ(tree(), expected);
}

TEST_F(DecidedName, SecondValuesOfANameKeepTheRulesOfTheFirst)
{
    enter();
    for (int32_t round = 1; round <= 2; ++round) {
        value("v", round);
        builder->addDoubleValue(id("d"), round / 2.0);
        text("t", "x");
        value(".player.root", 10 * round);
        // The double overwrites playerRoot but leaves no node, so the tree shows just the integer.
        builder->addDoubleValue(id(".player.root"), 100.0 * round);
        text(".qvx.name", round == 1 ? "first" : "second");
        time("pause", 1);
        value(".rend.screen", round);
    }
    enter();
    EXPECT_EQ(tree(), ".enter@0 v@0=I1 d@0=D0.5 t@0=S\"x\" .player.root@0=I10 .qvx.name@0=S\"first\" pause@1 "
                      ".rend.screen@1=I1 v@1=I2 d@1=D1 t@1=S\"x\" .player.root@1=I20 .qvx.name@1=S\"second\" "
                      "pause@2 .rend.screen@2=I2");
    EXPECT_EQ(db.playerRoot, 200u);
    EXPECT_EQ(db.movieNameId, id("second"));
    EXPECT_EQ(db.segmentLists[1].startTimes, (std::vector<uint64_t>{0, 1, 2}));
}
