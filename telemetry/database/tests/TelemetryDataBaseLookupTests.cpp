// Tests of the database's stores at construction, its lookups, name caches, memory report and dump.
#include "telemetry/database/TelemetryDataBase.h"

#include "quelt3d/commands/Command3D.h"
#include "telemetry/database/tests/support/FakeFriendlyNameTranslator.h"
#include "telemetry/database/tests/support/Fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace telemetry;
using telemetry::testing::FakeFriendlyNameTranslator;
using telemetry::testing::readFixture;

namespace {

// A command that counts how often it printed itself and whether it was destroyed.
class CountingCommand final : public quelt3d::commands::Command3D {
public:
    CountingCommand(int* dumps, int* destroyed) : dumps_(dumps), destroyed_(destroyed) {}
    ~CountingCommand() override { ++*destroyed_; }

    void replay(quelt3d::ReplayContext&) override {}
    quelt3d::commands::CommandType getType() const override { return quelt3d::commands::CommandType::Cmd_Context3D_clear; }
    void dump(std::ostream& out, bool detailed) const override
    {
        ++*dumps_;
        out << "clear #" << commandId << (detailed ? " (detailed)" : "");
    }

private:
    int* dumps_;
    int* destroyed_;
};

class Database : public ::testing::Test {
protected:
    uint32_t name(const char* text) { return internString(db.strings, text); }

    uint32_t addSample(uint64_t time, std::initializer_list<const char*> stack)
    {
        const uint32_t index = db.stacks.reserve(uint32_t(stack.size()) + 1);
        db.stacks.at(index) = uint32_t(stack.size());
        uint32_t k = index;
        for (const char* entry : stack)
            db.stacks.at(++k) = name(entry);
        db.samples.append() = {time, index, 0, nullptr};
        return db.samples.size() - 1;
    }

    CountingCommand* addCommand(int64_t time)
    {
        auto* command = new (db.commandArena.allocate(sizeof(CountingCommand))) CountingCommand(&dumps, &destroyed);
        command->commandId = db.threeDCommands.size();
        command->time = time;
        db.threeDCommands.append() = command;
        db.threeDCommandTexts.append() = {0, 0};
        return command;
    }

    int dumps = 0;
    int destroyed = 0;
    TelemetryDataBase db{7};
};

TEST_F(Database, NewDatabaseHasSentinelsFirstIntervalAndWellKnownNamesInOrder)
{
    for (uint32_t size : {db.uintArrays.size(), db.rectangles.size(), db.samples.size(), db.stacks.size(),
                          db.intervalStats.size(), db.objectAllocationTraces.size(), db.allocationEvents.size(),
                          db.objectAllocationStacks.size(), db.allocationStackIndex.size(),
                          db.threeDCommands.size(), db.threeDCommandTexts.size()})
        EXPECT_EQ(size, 1u);
    ASSERT_EQ(db.medianIntervals.size(), 2u);
    EXPECT_EQ(db.medianIntervals.at(1).time, 0u);
    EXPECT_EQ(db.medianIntervals.at(1).interval, 1000u);
    EXPECT_EQ(db.packages, std::vector<uint32_t>{0});
    EXPECT_EQ(db.parentPackages, std::vector<uint32_t>{0});
    EXPECT_EQ(db.getFrameCount(), 1);
    EXPECT_EQ(db.playerRoot, UINT64_MAX);
    EXPECT_TRUE(db.synthesizeMissingFrames);
    EXPECT_FALSE(db.runKind.isBrowserRun || db.runKind.isTraceRun || db.browserClientFlag);

    const std::vector<std::string> expected = {
        ".enter", ".qvx.frame", ".rend.screen", ".optimize.sampler.stackOverflow", ".player.bitmapdata",
        ".optimize.rend.bitmapdata", ".optimize.rend.bitmapdata.collection", ".optimize.rend.pass",
        ".optimize.rend.convertObjects", "vintar.utils::Timer/tick", "vintar.utils::Timer/_timerDispatch",
        "vintar.external::ExtensionContext/call", "vintar.external::ExtensionContext/_call",
        ".sampler.notInsideMetric", "vintar.profiler::Telemetry$/sendSpanMetric",
        "vintar.profiler::Telemetry$/sendMetric", "vintar.profiler::Telemetry$/get spanMarker",
        "JS*,,0,,(root)", ".mem.bitmap.data", ".mem.bytearray.brisal", ".mem.bytearray"};
    ASSERT_EQ(db.strings.count(), expected.size() + 1);
    for (uint32_t id = 1; id < db.strings.count(); ++id)
        EXPECT_EQ(db.strings.getString(id), expected[id - 1]) << id;
    EXPECT_EQ(db.enterNameId, 1u);
    EXPECT_EQ(db.screenNameId, db.segmentLists[1].markerNameId);
    EXPECT_EQ(db.memByteArrayNameId, db.strings.count() - 1);
}

TEST_F(Database, MetricSettersInternTheirNamesAndKeepNoneAsZero)
{
    db.setMemoryMetrics(".mem.total", nullptr);
    db.set3DMetrics(".3d.resource.drawCalls", ".rend.pordash.present");
    db.setCPUUsageMetric(".player.cpu");
    EXPECT_EQ(db.memoryTotalMetricId, name(".mem.total"));
    EXPECT_EQ(db.memoryUsedMetricId, 0u);
    EXPECT_EQ(db.drawCallMetricId, name(".3d.resource.drawCalls"));
    EXPECT_EQ(db.presentMetricId, name(".rend.pordash.present"));
    EXPECT_EQ(db.cpuUsageMetricId, name(".player.cpu"));
}

TEST_F(Database, FrameLookups)
{
    db.segmentLists[0].startTimes = {0, 100, 200};
    struct Case {
        uint64_t time;
        int32_t atTime;
        int32_t startingAtOrBefore;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{50, 0, 0}, Case{100, 1, 1}, Case{150, 1, 1}, Case{200, 2, 2},
                          Case{250, 1, 2}}) {
        EXPECT_EQ(db.getFrameAtTime(c.time), c.atTime) << c.time;
        EXPECT_EQ(db.getFrameStartingAtOrBefore(c.time), c.startingAtOrBefore) << c.time;
    }
    EXPECT_EQ(db.getFrameCount(), 3);
    EXPECT_EQ(db.getFrameStartTime(2), 200u);
    EXPECT_EQ(db.getFrameStartTime(-1), UINT64_MAX);
    EXPECT_EQ(db.getFrameStartTime(3), UINT64_MAX);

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
    EXPECT_EQ(db.findDeallocationEventAtTime(0), 0u);
    EXPECT_EQ(db.findIntervalStatAtTime(5), 0u);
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
    for (const Case& c : {Case{0, 1, 1, 1}, Case{10, 1, 1, 1}, Case{15, 2, 2, 1}, Case{30, 3, 3, 1},
                          Case{31, 0, 3, 1}, Case{50, 0, 3, 2}, Case{79, 0, 3, 2}, Case{1000, 0, 3, 3}}) {
        EXPECT_EQ(db.findSampleAtTime(c.time), c.sample) << c.time;
        EXPECT_EQ(db.findAllocationTraceAtTime(c.time), c.sample) << c.time;
        EXPECT_EQ(db.findIntervalStatAtTime(c.time), c.intervalStat) << c.time;
        EXPECT_EQ(db.findMedianIntervalAtTime(c.time), c.medianInterval) << c.time;
    }

    TelemetryDataBase single(0);
    single.intervalStats.append() = {100, 1, 2};
    EXPECT_EQ(single.findIntervalStatAtTime(5), 1u);
    EXPECT_EQ(single.findIntervalStatAtTime(500), 1u);
}

TEST_F(Database, DeallocationSearchGivesUnmatchedEventsTheEarlierTime)
{
    AllocationRecord first{1, 0, 0, 0, 8, 0, 10};
    AllocationRecord third{2, 0, 0, 0, 8, 0, 30};
    db.allocationEvents.append() = nullptr;
    db.allocationEvents.append() = &first;
    db.allocationEvents.append() = nullptr;
    db.allocationEvents.append() = &third;
    EXPECT_EQ(db.findDeallocationEventAtTime(0), 1u);
    EXPECT_EQ(db.findDeallocationEventAtTime(5), 2u);
    EXPECT_EQ(db.findDeallocationEventAtTime(10), 2u);
    EXPECT_EQ(db.findDeallocationEventAtTime(11), 4u);
    EXPECT_EQ(db.findDeallocationEventAtTime(31), 0u);
}

TEST_F(Database, ThreeDCommandBeforeATime)
{
    CountingCommand* first = addCommand(10);
    CountingCommand* second = addCommand(20);
    CountingCommand* third = addCommand(30);
    EXPECT_EQ(db.findThreeDCommandBefore(25, nullptr), second);
    EXPECT_EQ(db.findThreeDCommandBefore(31, nullptr), third);
    EXPECT_EQ(db.findThreeDCommandBefore(10, nullptr), nullptr);
    EXPECT_EQ(db.findThreeDCommandBefore(11, nullptr), first);
    EXPECT_EQ(db.findThreeDCommandBefore(35, first), third);
    EXPECT_EQ(db.findThreeDCommandBefore(20, first), nullptr);
    EXPECT_EQ(db.findThreeDCommandBefore(35, third), nullptr);
}

TEST_F(Database, FriendlyNamesAreTranslatedOnceAndNumberTheirPackages)
{
    FakeFriendlyNameTranslator translator;
    translator.translations["a.b::C/run"] = {"C.run", "a.b", "C", "run", std::string("a.b"), std::string("a")};
    translator.translations["a.b::D/go"] = {"D.go", "a.b", "D", "go", std::string("a.b"), std::string("a")};
    const uint32_t run = name("a.b::C/run");
    const uint32_t go = name("a.b::D/go");

    EXPECT_EQ(db.getFriendlyNameId(run, true, nullptr), 0u) << "nothing is translated without a translator";
    EXPECT_EQ(db.getFriendlyNameId(run, true, &translator), name("C.run"));
    EXPECT_TRUE(translator.lastWasScriptFunction);
    EXPECT_EQ(db.getFriendlyPackageIndex(run, false, &translator), 2u);
    EXPECT_EQ(db.getFriendlyParentPackageIndex(run, false, &translator), 1u);
    EXPECT_EQ(db.getFriendlyPackageIndex(go, false, &translator), 2u);
    EXPECT_EQ(translator.translateCount, 2);
    EXPECT_EQ(db.getFriendlyNameId(run, false, nullptr), name("C.run")) << "cached answers need no translator";

    EXPECT_EQ(db.packages, (std::vector<uint32_t>{0, name("a"), name("a.b")}));
    EXPECT_EQ(db.parentPackages, (std::vector<uint32_t>{0, 0, name("a")}));
    EXPECT_EQ(db.getPackage(2), name("a.b"));
    EXPECT_EQ(db.getPackage(0x10002), name("a.b")) << "only the low 16 bits count";
    EXPECT_EQ(db.getParentPackage(2), name("a"));
    EXPECT_EQ(db.getPackage(3), 0u);
    EXPECT_EQ(db.getParentPackage(3), 0u);
}

TEST_F(Database, FailedTranslationIsCachedAsAnEmptyNameWithoutPackage)
{
    FakeFriendlyNameTranslator translator;
    const uint32_t unknown = name("unknown");
    EXPECT_EQ(db.getFriendlyNameId(unknown, true, &translator), name(""));
    EXPECT_EQ(db.getFriendlyPackageIndex(unknown, true, &translator), 0u);
    EXPECT_EQ(db.getFriendlyParentPackageIndex(unknown, true, &translator), 0u);
    EXPECT_EQ(translator.translateCount, 1);
    EXPECT_EQ(db.getFriendlyNameId(0, true, &translator), 0u);
    EXPECT_EQ(db.getFriendlyNameId(db.strings.count() + 5, true, &translator), 0u);
    EXPECT_EQ(translator.translateCount, 1);
}

TEST_F(Database, OrdinaryNames)
{
    for (uint32_t wrapper : {db.timerTickNameId, db.timerDispatchNameId, db.extensionCallNameId,
                             db.extensionInnerCallNameId, db.sendSpanMetricNameId, db.sendMetricNameId,
                             db.getSpanMarkerNameId, db.browserRootFrameNameId}) {
        EXPECT_FALSE(db.isOrdinaryName(wrapper, true)) << db.strings.getString(wrapper);
        EXPECT_FALSE(db.isOrdinaryName(wrapper, true)) << "cached";
    }
    const uint32_t ordinary = name("app::Main/run");
    EXPECT_TRUE(db.isOrdinaryName(ordinary, true));
    EXPECT_TRUE(db.isOrdinaryName(ordinary, true));
    EXPECT_TRUE(db.isOrdinaryName(UINT32_MAX - 1, true)) << "an unknown id is not cached";

    db.treeFilterStore.addRule(".hidden", true, false, {3, -1, -1});
    db.treeFilterStore.addRule(".shown", true, false, {-1, -1, -1});
    EXPECT_FALSE(db.isOrdinaryName(name(".hidden"), false));
    EXPECT_TRUE(db.isOrdinaryName(name(".shown"), false));
    EXPECT_TRUE(db.isOrdinaryName(name(".other"), false));
    EXPECT_TRUE(db.isOrdinaryName(db.timerTickNameId, false));
}

TEST_F(Database, CommandTextsArePrintedOncePerForm)
{
    addCommand(10);
    const uint32_t brief = db.getThreeDCommandText(1, false);
    EXPECT_EQ(brief, name("clear #1"));
    EXPECT_EQ(db.getThreeDCommandText(1, false), brief);
    EXPECT_EQ(db.getThreeDCommandText(1, true), name("clear #1 (detailed)"));
    EXPECT_EQ(db.getThreeDCommandText(1, true), name("clear #1 (detailed)"));
    EXPECT_EQ(dumps, 2);
    EXPECT_EQ(db.getThreeDCommandText(0, false), 0u);
    EXPECT_EQ(db.getThreeDCommandText(2, false), 0u);
}

TEST_F(Database, ReadersFillTheCachesConcurrently)
{
    for (int64_t time = 1; time <= 200; ++time)
        addCommand(time);
    std::vector<uint32_t> functions;
    for (int i = 0; i < 200; ++i)
        functions.push_back(name(("f" + std::to_string(i)).c_str()));

    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            for (uint32_t n = 1; n <= 200; ++n) {
                db.getThreeDCommandText(n, n % 2 == 0);
                db.isOrdinaryName(functions[n - 1], true);
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(dumps, 200);
    for (uint32_t n = 1; n <= 200; ++n)
        EXPECT_STREQ(db.strings.getString(db.getThreeDCommandText(n, n % 2 == 0)),
                     ("clear #" + std::to_string(n) + (n % 2 == 0 ? " (detailed)" : "")).c_str());
}

TEST_F(Database, MemoryReportListsEveryStoreAndSumsThem)
{
    std::ostringstream out;
    const uint64_t total = db.reportMemory(&out);
    EXPECT_EQ(db.reportMemory(nullptr), total);

    std::vector<std::string> names;
    uint64_t sum = 0;
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        names.push_back(line.substr(0, colon));
        if (line.size() > 6 && line.compare(line.size() - 6, 6, " bytes") == 0 && names.back() != "Total database memory")
            sum += std::stoull(line.substr(colon + 2));
    }
    EXPECT_THAT(names, ::testing::ElementsAre(
                           "metrics", "strings", "segmentStartTimes", "segmentStartTimesData", "uintArrays",
                           "rectangles", "bitmapDataMap", "friendlyNameMap", "packageIdMap", "packages",
                           "parentPackages", "samples", "stacks", "customMetrics", "medianIntervals",
                           "intervalStats", "objectAllocationTraces", "objectAllocationStacks", "3dCommands",
                           "3dCommandMemory", "modifiedShaders", "3dShaders", "memoryCacheKeyframes",
                           "memoryCacheKeyframesData", "number of strings", "number of 3D items",
                           "Total database memory"));
    EXPECT_EQ(sum, total);
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\nsamples: 1572864 bytes\n"));
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\nnumber of 3D items: 1\n"));
    EXPECT_THAT(out.str(), ::testing::EndsWith("Total database memory: " + std::to_string(total) + " bytes\n"));
}

TEST_F(Database, MemoryReportCountsCustomMetricsAndValueStates)
{
    const uint32_t sample = addSample(5, {"f"});
    const uint32_t m = name("m");
    const uint32_t n = name("n");
    const uint64_t before = db.reportMemory(nullptr);
    db.samples.at(sample).customMetrics = new std::vector<CustomMetric>{{m, 1}, {n, 2}};
    const uint64_t customBytes = db.samples.at(sample).customMetrics->capacity() * sizeof(CustomMetric) + 32;
    db.valueStateCheckpoints.cachedStates[1].state = std::make_unique<ValueStateMap>(ValueStateMap{{1, 2}, {3, 4}});
    db.valueStateCheckpoints.checkpoints.resize(2);
    db.valueStateCheckpoints.checkpoints[0][7] = 8;
    const uint64_t checkpointBytes = db.valueStateCheckpoints.checkpoints.capacity() * 48;

    std::ostringstream out;
    const uint64_t total = db.reportMemory(&out);
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\ncustomMetrics: " + std::to_string(customBytes) + " bytes\n"));
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\npMemoryCache2: 32 bytes\n"));
    EXPECT_THAT(out.str(), ::testing::Not(::testing::HasSubstr("pMemoryCache1")));
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\nmemoryCacheKeyframesData: 16 bytes\n"));
    EXPECT_EQ(total, before + customBytes + 32 + checkpointBytes + 16);
}

TEST_F(Database, DumpTextMatchesGolden)
{
    db.segmentLists[0].startTimes = {0, 16000, 33000};
    db.segmentLists[1].startTimes = {0, 500};
    addSample(1200, {"app::Main/run", "app::Main/tick"});
    const uint32_t withMetrics = addSample(1300, {"app::Main/run"});
    db.samples.at(withMetrics).customMetrics = new std::vector<CustomMetric>{{name(".rend"), 2}, {name(".as"), 3}};
    db.medianIntervals.append() = {2000, 1000};
    db.medianIntervals.append() = {3000, 1500};
    addCommand(1400);
    addCommand(1500);

    std::ostringstream out;
    db.dumpText(out, "\n");
    EXPECT_EQ(out.str(), readFixture("database_dump.txt"));

    std::ostringstream crlf;
    db.dumpText(crlf, "\r\n");
    EXPECT_EQ(crlf.str().find("\r\n"), out.str().find('\n'));
}

TEST(DatabaseLifetime, DestroysRecordedCommandsAndFreesCustomMetrics)
{
    int dumps = 0;
    int destroyed = 0;
    {
        TelemetryDataBase db(0);
        for (int i = 0; i < 3; ++i)
            db.threeDCommands.append() =
                new (db.commandArena.allocate(sizeof(CountingCommand))) CountingCommand(&dumps, &destroyed);
        Sample& sample = db.samples.append();
        sample = {1, 0, 0, new std::vector<CustomMetric>{{1, 1}}};
    }
    EXPECT_EQ(destroyed, 3);
}

}
