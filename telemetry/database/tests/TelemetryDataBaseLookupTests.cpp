// Tests of the database's frame lookups and its time searches over the stores.
#include "telemetry/database/tests/support/DatabaseFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace telemetry;
using telemetry::testing::CountingCommand;
using telemetry::testing::Database;

// Checks the lookups that turn a time into a frame, a record index or a 3D command. The fixture
// supplies a database, each test fills the stores in ascending time, and tables of cases compare
// the results. Index 0 of a store means "no record", so the first appended record is 1. The
// searches differ in which neighbour they pick and in what they answer beyond the ends.
TEST_F(Database, FrameLookups)
{
    db.segmentLists[0].startTimes = {0, 100, 200};
    struct Case {
        uint64_t time;
        int32_t atTime;
        int32_t startingAtOrBefore;
    };
    // At a start time both lookups give that frame, and between starts the earlier one. Past the
    // last start they part: for 250 getFrameAtTime gives 1, the other gives 2.
    for (const Case& c : {Case{0, 0, 0}, Case{50, 0, 0}, Case{100, 1, 1}, Case{150, 1, 1}, Case{200, 2, 2},
                          Case{250, 1, 2}}) {
        EXPECT_EQ(db.getFrameAtTime(c.time), c.atTime) << c.time;
        EXPECT_EQ(db.getFrameStartingAtOrBefore(c.time), c.startingAtOrBefore) << c.time;
    }
    EXPECT_EQ(db.getFrameCount(), 3);
    EXPECT_EQ(db.getFrameStartTime(2), 200u);
    EXPECT_EQ(db.getFrameStartTime(-1), UINT64_MAX);
    EXPECT_EQ(db.getFrameStartTime(3), UINT64_MAX);

    // The screen list now sits at index 0 but is not taken for the frame starts, so the lookups
    // report no frames.
    db.segmentLists.erase(db.segmentLists.begin());
    EXPECT_EQ(db.getFrameStartTimes(), nullptr);
    EXPECT_EQ(db.getFrameCount(), 0);
    EXPECT_EQ(db.getFrameStartTime(0), UINT64_MAX);
    EXPECT_EQ(db.getFrameAtTime(0), -1);
    EXPECT_EQ(db.getFrameStartingAtOrBefore(0), -1);
}

TEST_F(Database, TimeSearchesOverEmptyStores)
{
    EXPECT_EQ(db.findSampleAtTime(0), 0u);
    EXPECT_EQ(db.findAllocationTraceAtTime(0), 0u);
    EXPECT_EQ(db.findIntervalStatAtTime(5), 0u);
    // Not 0, because a new database already holds a median interval starting at time 0.
    EXPECT_EQ(db.findMedianIntervalAtTime(5), 1u);
    EXPECT_EQ(db.findThreeDCommandBefore(5, nullptr), nullptr);
}

TEST_F(Database, TimeSearchesFindTheRecordInForce)
{
    for (uint64_t time : {10, 20, 30}) {
        addSample(time, {"f"});
        db.objectAllocationTraces.append() = {time, 0, 0, 0, 8, 0, 0};
        db.intervalStats.append() = {time, 1, 2};
    }
    db.medianIntervals.append() = {50, 2000};
    db.medianIntervals.append() = {80, 3000};
    struct Case {
        uint64_t time;
        uint32_t sample;
        uint32_t intervalStat;
        uint32_t medianInterval;
    };
    // Samples and allocation traces give the first record at or after the time: 15 finds the one
    // at 20, and 31 finds none. Interval stats search the same way but stay on the last record.
    // Median intervals give the last one started: 79 is still in the one from 50.
    for (const Case& c : {Case{0, 1, 1, 1}, Case{10, 1, 1, 1}, Case{15, 2, 2, 1}, Case{30, 3, 3, 1},
                          Case{31, 0, 3, 1}, Case{50, 0, 3, 2}, Case{79, 0, 3, 2}, Case{1000, 0, 3, 3}}) {
        EXPECT_EQ(db.findSampleAtTime(c.time), c.sample) << c.time;
        EXPECT_EQ(db.findAllocationTraceAtTime(c.time), c.sample) << c.time;
        EXPECT_EQ(db.findIntervalStatAtTime(c.time), c.intervalStat) << c.time;
        EXPECT_EQ(db.findMedianIntervalAtTime(c.time), c.medianInterval) << c.time;
    }

    // With a single record, times on both sides of it must give that record.
    TelemetryDataBase single(0);
    single.intervalStats.append() = {100, 1, 2};
    EXPECT_EQ(single.findIntervalStatAtTime(5), 1u);
    EXPECT_EQ(single.findIntervalStatAtTime(500), 1u);
}

TEST_F(Database, ThreeDCommandBeforeATime)
{
    CountingCommand* first = addCommand(10);
    CountingCommand* second = addCommand(20);
    CountingCommand* third = addCommand(30);
    EXPECT_EQ(db.findThreeDCommandBefore(25, nullptr), second);
    EXPECT_EQ(db.findThreeDCommandBefore(31, nullptr), third);
    // The bound is strict: a command at 10 is not before 10, but it is before 11.
    EXPECT_EQ(db.findThreeDCommandBefore(10, nullptr), nullptr);
    EXPECT_EQ(db.findThreeDCommandBefore(11, nullptr), first);
    // The second argument is a lower bound that is itself excluded. The newest command after it
    // wins, so this gives the third and not the second.
    EXPECT_EQ(db.findThreeDCommandBefore(35, first), third);
    EXPECT_EQ(db.findThreeDCommandBefore(20, first), nullptr);
    EXPECT_EQ(db.findThreeDCommandBefore(35, third), nullptr);
}
