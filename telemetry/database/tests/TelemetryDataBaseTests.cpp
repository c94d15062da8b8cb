// Tests of the database's construction, metric setters, player-version comparison and destruction.
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/tests/support/DatabaseFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <new>
#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::CountingCommand;
using telemetry::testing::Database;

// Pins down the state a new database starts in, how versions and metric names are stored, and what
// is destroyed with it. Construction interns the well-known names in a fixed order and puts a
// sentinel at index 0 of the stores, so later code can use 0 for "none". The first frame and the
// first median interval exist from the start. The lifetime test counts destructor calls through a
// counter that outlives the database.
TEST(TelemetryDataBase, NewDatabaseHasOneFrameStartAndWellKnownNames)
{
    TelemetryDataBase db(3);
    EXPECT_EQ(db.runIndex, 3);
    ASSERT_NE(db.getFrameStartTimes(), nullptr);
    EXPECT_EQ(*db.getFrameStartTimes(), std::vector<uint64_t>{0});
    EXPECT_STREQ(db.strings.getString(1), ".enter");
    // Interning a known text returns its existing id, so this compares the stored id with the
    // name's own.
    EXPECT_EQ(db.frameMarkerId, internString(db.strings, ".qvx.frame"));
    // Fatal on failure, because the next check reads element 1.
    ASSERT_EQ(db.segmentLists.size(), 2u);
    EXPECT_EQ(db.segmentLists[1].markerNameId, internString(db.strings, ".rend.screen"));
    EXPECT_EQ(db.rectangles.size(), 1u);
}

TEST(TelemetryDataBase, PlayerVersionComparesMostSignificantPartFirst)
{
    struct Case {
        std::array<uint32_t, 4> stored;
        bool atLeast11_6;
    };
    const Case cases[] = {{{0, 0, 0, 0}, false}, {{11, 6, 0, 0}, true},  {{12, 0, 0, 0}, true},
                          {{11, 5, 9, 9}, false}, {{11, 6, 0, 1}, true}, {{10, 99, 99, 99}, false}};
    TelemetryDataBase db(0);
    for (const Case& c : cases) {
        db.playerVersion = c.stored;
        EXPECT_EQ(db.isPlayerVersionAtLeast(11, 6, 0, 0), c.atLeast11_6)
            << c.stored[0] << '.' << c.stored[1] << '.' << c.stored[2] << '.' << c.stored[3];
    }
}

TEST_F(Database, NewDatabaseHasSentinelsFirstIntervalAndWellKnownNamesInOrder)
{
    // Size 1 means the sentinel alone; the first real record will get index 1.
    for (uint32_t size : {db.uintArrays.size(), db.rectangles.size(), db.samples.size(), db.stacks.size(),
                          db.intervalStats.size(), db.objectAllocationTraces.size(), db.allocationEvents.size(),
                          db.objectAllocationStacks.size(), db.allocationStackIndex.size(),
                          db.threeDCommands.size(), db.threeDCommandTexts.size()})
        EXPECT_EQ(size, 1u);
    // The sentinel plus a first interval of 1000 in force from time 0, so a search by time finds
    // one even before data arrives.
    ASSERT_EQ(db.medianIntervals.size(), 2u);
    EXPECT_EQ(db.medianIntervals.at(1).time, 0u);
    EXPECT_EQ(db.medianIntervals.at(1).interval, 1000u);
    EXPECT_EQ(db.packages, std::vector<uint32_t>{0});
    EXPECT_EQ(db.parentPackages, std::vector<uint32_t>{0});
    EXPECT_EQ(db.getFrameCount(), 1);
    EXPECT_EQ(db.playerRoot, UINT64_MAX);
    EXPECT_TRUE(db.synthesizeMissingFrames);
    EXPECT_FALSE(db.runKind.isBrowserRun || db.runKind.isTraceRun || db.browserClientFlag);

    // The position fixes the id: ".enter" is 1, ".qvx.frame" 2, and the last of the 26 names 26. A
    // name inserted in the middle shifts the ids after it.
    const std::vector<std::string> expected = {
        ".enter", ".qvx.frame", ".rend.screen", ".optimize.sampler.stackOverflow", ".player.bitmapdata",
        ".optimize.rend.bitmapdata", ".optimize.rend.bitmapdata.collection", ".optimize.rend.pass",
        ".optimize.rend.convertObjects", "vintar.utils::Timer/tick", "vintar.utils::Timer/_timerDispatch",
        "vintar.external::ExtensionContext/call", "vintar.external::ExtensionContext/_call",
        ".sampler.notInsideMetric", "vintar.profiler::Telemetry$/sendSpanMetric",
        "vintar.profiler::Telemetry$/sendMetric", "vintar.profiler::Telemetry$/get spanMarker",
        "JS*,,0,,(root)", ".mem.bitmap.data", ".mem.bytearray.brisal", ".mem.bytearray", ".exit", ".gc", "root",
        ".sampler.userstring.objects", ".sampler.userstring.functions"};
    // One more than the names because of id 0. It also keeps the index in the loop below within
    // the list.
    ASSERT_EQ(db.strings.count(), expected.size() + 1);
    for (uint32_t id = 1; id < db.strings.count(); ++id)
        EXPECT_EQ(db.strings.getString(id), expected[id - 1]) << id;
    EXPECT_EQ(db.enterNameId, 1u);
    EXPECT_EQ(db.screenNameId, db.segmentLists[1].markerNameId);
    EXPECT_EQ(db.userStringFunctionsNameId, db.strings.count() - 1);
}

TEST_F(Database, MetricSettersInternTheirNamesAndKeepNoneAsZero)
{
    // A null name leaves its metric id at 0, while the total next to it is still set.
    db.setMemoryMetrics(".mem.total", nullptr);
    db.set3DMetrics(".3d.resource.drawCalls", ".rend.pordash.present");
    db.setCPUUsageMetric(".player.cpu");
    EXPECT_EQ(db.memoryTotalMetricId, name(".mem.total"));
    EXPECT_EQ(db.memoryUsedMetricId, 0u);
    EXPECT_EQ(db.drawCallMetricId, name(".3d.resource.drawCalls"));
    EXPECT_EQ(db.presentMetricId, name(".rend.pordash.present"));
    EXPECT_EQ(db.cpuUsageMetricId, name(".player.cpu"));
}

// Commands in the arena go with it unseen; only commands recorded without the arena are deleted.
TEST(DatabaseLifetime, DestroysOnlyCommandsOutsideTheArenaAndFreesCustomMetrics)
{
    for (const bool inArena : {true, false}) {
        // Declared outside the inner block, since the commands hold pointers to both counters
        // until the database is gone.
        int dumps = 0;
        int destroyed = 0;
        {
            TelemetryDataBase db(0);
            // The branches differ only in where the command lives: placement new builds it in
            // arena memory, which goes without running destructors, while plain new needs a
            // matching delete.
            for (int i = 0; i < 3; ++i)
                db.threeDCommands.append() = inArena
                    ? new (db.commandArena.allocate(sizeof(CountingCommand))) CountingCommand(&dumps, &destroyed)
                    : new CountingCommand(&dumps, &destroyed);
            Sample& sample = db.samples.append();
            // The sample takes over the raw vector; the test keeps no pointer to it and does not
            // delete it.
            sample = {1, 0, 0, new std::vector<CustomMetric>{{1, 1}}};
        }
        // Read after the inner block has ended, when the database's destructor has run: 0 for
        // arena commands, 3 for the others.
        EXPECT_EQ(destroyed, inArena ? 0 : 3) << inArena;
    }
}
