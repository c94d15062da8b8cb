// The TelemetryRun library on runs of the process list: the calling pattern, frames, standby, status, rules, names and dumps.
#include "telemetry/decoding/CaptureDatabaseText.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"

#include "platform/fileops/tests/support/FileSizeLimit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <thread>

namespace telemetry::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Fixture whose tests drive the library from scripts by run id and take a RunGuard only where they
// must look at or change the database behind that id. A test lets go of the run before its next
// library call, because a call made while a run is locked raises.
class RunLibrary : public ScriptLibraries {
protected:
    // A flushed run whose frames and spans follow each other: frame markers after each span.
    static uint32_t runWithFrames(int frames, uint64_t spanTime = 500)
    {
        // Each round adds one span and then one frame marker, so the last frame is never complete:
        // four rounds are reported as 3 frames, one round as 0.
        return addRun([&](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
            Feed feed{builder, database};
            for (int i = 0; i < frames; ++i) {
                feed.span("work", spanTime, spanTime + 100);
                feed.frame(100);
            }
        });
    }

    template <typename Reader>
    static void readRun(uint32_t id, Reader reader)
    {
        // Passing false takes the run for reading; the tests that change a run pass true. A
        // missing run fails the assertion and returns before the reader is called, but only out of
        // this helper, so the calling test goes on.
        RunGuard guard(id, false);
        ASSERT_NE(guard.run(), nullptr);
        reader(*guard.run());
    }
};

TEST_F(RunLibrary, AnIdPastTheEndOrOfAClosedRunGivesOneNil)
{
    const uint32_t closed = runWithFrames(1);
    closeRun(closed);
    // The four ids are a closed run, the one after the last run added, a negative number and 2^40,
    // which does not fit the 32 bits of a run id.
    const std::string ids = "local ids = {" + idText(closed) + ", " + idText(closed + 1) + ", -1, 2^40}\n";
    // The loop walks the whole library table, so a function added later is covered too. Each is
    // called with the id alone, so a bad id has to be noticed before any further argument is
    // checked. Counting with select tells one nil from no result at all; the three functions left
    // out of the loop return nothing and are counted separately.
    expectResults(ids + R"(
        local wrong = {}
        for name, f in pairs(TelemetryRun) do
          if name ~= "closeRun" and name ~= "saveMetricTree" and name ~= "openMetricTree" then
            for _, id in ipairs(ids) do
              local count, result = (function(...) return select("#", ...), ... end)(f(id))
              if count ~= 1 or result ~= nil then table.insert(wrong, name .. " " .. id) end
            end
          end
        end
        local counts = {}
        for _, id in ipairs(ids) do table.insert(counts, select("#", TelemetryRun.closeRun(id))) end
        return #wrong, table.concat(counts, ","), select("#", TelemetryRun.saveMetricTree(ids[1], {}, "x")),
               select("#", TelemetryRun.openMetricTree()))",
                  {"0", "0,0,0,0", "0", "0"});
    // An id that is no number is an argument error, unlike a number that names no run.
    EXPECT_THAT(errorOf("TelemetryRun.numberOfFrames('first')"), HasSubstr("bad argument #1 to 'numberOfFrames'"));
}

TEST_F(RunLibrary, NumberOfFramesCountsCompleteFramesOnceMetricsArrived)
{
    const uint32_t twoMarkers = runWithFrames(1);
    const uint32_t withMetrics = runWithFrames(4);
    const uint32_t noMetricYet = addRun(
        [](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
            Feed feed{builder, database};
            for (int i = 0; i < 4; ++i)
                feed.frame(100);
        },
        false);
    // The first result counts complete frames. The run fed with markers alone gives 0 in spite of
    // its four markers, and the second result, true, sets it apart from a run that has a metric
    // but no complete frame.
    for (const auto& [id, expected] : {std::pair{twoMarkers, std::vector<std::string>{"0", "false"}},
                                       {noMetricYet, {"0", "true"}},
                                       {withMetrics, {"3", "false"}}})
        expectResults("return TelemetryRun.numberOfFrames(" + idText(id) + ")", expected);
}

TEST_F(RunLibrary, GetFrameAtTimeTakesTimesPast35Minutes)
{
    const uint32_t id = addRun([](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
        Feed feed{builder, database};
        feed.frame(1000);
        // Times are in microseconds, and 2^31 of them are about 35.8 minutes. This span pushes the
        // later markers beyond that, so a time cut to a signed 32-bit integer would land in the
        // wrong frame.
        feed.span("long", 100, 3000000000);
        feed.frame(1000);
        feed.frame(1000);
    });
    const std::string call = "return TelemetryRun.getFrameAtTime(" + idText(id) + ", ";
    // Frame numbers start at 1, and times outside the run go to the nearest end: -7 gives the
    // first frame, 2^64 and 2^70 the last. Neither of those fits an unsigned 64-bit integer, so
    // they have to be limited before conversion. A value that is not a number (0/0) gives the
    // first frame.
    for (const auto& [time, frame] : {std::pair{"500", "1"}, {"1500", "2"}, {"3000002500", "3"}, {"-7", "1"},
                                      {"0/0", "1"}, {"2^70", "3"}, {"2^64", "3"}})
        expectResults(call + time + ")", {frame});
}

TEST_F(RunLibrary, IsTrivialBelowTenMillisecondsOfCategorisedTime)
{
    // A run without any data is neither trivial nor not: the answer is nil.
    const uint32_t empty = addRun([](TelemetryDataBaseBuilder&, TelemetryDataBase&) {});
    expectResults("return TelemetryRun.isTrivial(" + idText(empty) + ")", {"nil"});
    // The limit is exclusive: 9999 us is still trivial, 10000 us is not. The rule for 'work' has
    // to be set before asking, as it is what puts the span into a category.
    for (const auto& [time, trivial] : {std::pair{uint64_t(9999), "true"}, {10000, "false"}}) {
        const uint32_t id = runWithFrames(1, time);
        const std::string run = idText(id);
        expectResults("TelemetryRun.setCategoryTable(" + run + ", {{prefix = 'work', value = 1}})\n"
                      "return TelemetryRun.isTrivial(" + run + ")", {trivial});
    }
}

TEST_F(RunLibrary, ThreeDStandbyIsLeftOnlyWhileTheBuilderIsInIt)
{
    const uint32_t id = addRun([](TelemetryDataBaseBuilder&, TelemetryDataBase&) {});
    const std::string run = idText(id);
    const std::string info = "return TelemetryRun.get3DStandbyModeInfo(" + run + ")";
    for (const bool standby : {false, true}) {
        {
            // The flag is set in a scope of its own, so that this guard has released the run
            // before the next one asks for it.
            RunGuard guard(id, true);
            guard.run()->database->startedInThreeDStandby = standby;
        }
        RunGuard guard(id, true);
        // The builder lives on this test's stack while the run only points to it, so the pointer
        // must be cleared before the round ends and the builder is destroyed.
        TelemetryDataBaseBuilder builder(*guard.run()->database, standby);
        guard.run()->builder = &builder;
        builder.addTime(internString(guard.run()->database->strings, ".enter"), 1234);
        // The library call below locks the run itself, so the guard gives it up here and not at
        // the end of the scope.
        guard.releaseRun();
        expectResults("return select('#', TelemetryRun.exit3DStandbyMode(" + run + "))", {"0"});
        // The exit was requested in both rounds, but only the builder made in standby carries it
        // out. The third result is then 1234, the time fed just before; otherwise it stays 0.
        expectResults(info, standby ? std::vector<std::string>{"true", "true", "1234"}
                                    : std::vector<std::string>{"false", "false", "0"});
        RunGuard detach(id, true);
        detach.run()->builder = nullptr;
    }
}

TEST_F(RunLibrary, FilteringInfoAndTargetStatusAsTheRunRecordedThem)
{
    const uint32_t id = addRun([](TelemetryDataBaseBuilder&, TelemetryDataBase& database) {
        database.movieNameId = internString(database.strings, "Game.vsf");
        database.targetAppStatus[internString(database.strings, "sampler")] = {StatusValue::boolean, 1};
        database.targetAppStatus[internString(database.strings, "level")] = {StatusValue::integer, -3};
        // A status of kind nil puts no key into the script's table, which is why three entries are
        // counted as 2 below.
        database.targetAppStatus[internString(database.strings, "gone")] = {StatusValue::nil, 0};
    });
    const std::string run = idText(id);
    expectResults("return TelemetryRun.getFilteringInfo(" + run + ")", {"Game.vsf", "nil", "nil"});
    expectResults("local s = TelemetryRun.queryTargetAppStatus(" + run + ")\n"
                  "local n = 0 for _ in pairs(s) do n = n + 1 end\n"
                  "return s.sampler, s.level, s.gone, n",
                  {"true", "-3", "nil", "2"});
    {
        RunGuard guard(id, true);
        guard.run()->database->playerRoot = 77;
    }
    // The third result was nil above while no player root was set; now it is the root's number.
    expectResults("return select(3, TelemetryRun.getFilteringInfo(" + run + "))", {"77"});
}

TEST_F(RunLibrary, MetricNamesAndEachRuleTableReachTheirStore)
{
    const uint32_t id = runWithFrames(1);
    const std::string run = idText(id);
    expectResults("TelemetryRun.setMemoryMetrics(" + run + ", '.mem.total')\n"
                  "TelemetryRun.set3DMetrics(" + run + ", '.3d.draws', '.present')\n"
                  "TelemetryRun.setCPUUsageMetric(" + run + ")",
                  {});
    readRun(id, [](telemetry::Run& found) {
        TelemetryDataBase& database = *found.database;
        EXPECT_EQ(database.memoryTotalMetricId, internString(database.strings, ".mem.total"));
        // A name left out of the call leaves its id at 0, as here and for the CPU usage metric.
        EXPECT_EQ(database.memoryUsedMetricId, 0u);
        EXPECT_EQ(database.drawCallMetricId, internString(database.strings, ".3d.draws"));
        EXPECT_EQ(database.presentMetricId, internString(database.strings, ".present"));
        EXPECT_EQ(database.cpuUsageMetricId, 0u);
    });
    const std::pair<const char*, MetricRuleTable TelemetryDataBase::*> tables[] = {
        {"setCategoryTable", &TelemetryDataBase::categoryStore},
        {"setMemoryTable", &TelemetryDataBase::memoryStore},
        {"setEventTable", &TelemetryDataBase::eventStore},
        {"setGPUTable", &TelemetryDataBase::gpuStore},
        {"setTreeFilterTable", &TelemetryDataBase::treeFilterStore},
        {"setRedrawnRegionsTable", &TelemetryDataBase::redrawnRegionsStore},
        {"setSessionStatsTable", &TelemetryDataBase::sessionStatisticsStore},
        {"setMetricSummaryTable", &TelemetryDataBase::metricSummaryStore},
    };
    for (const auto& [function, store] : tables) {
        expectResults("return select('#', TelemetryRun." + std::string(function) + "(" + run
                          + ", {{prefix = 'work', value = 4}, {prefix = '.x', match = 'exact', value = 2}}))",
                      {"0"});
        // The two bindings are copied into captures of their own, because a lambda cannot capture
        // structured bindings by name before C++20.
        readRun(id, [&, store = store, function = function](telemetry::Run& found) {
            TelemetryDataBase& database = *found.database;
            // The setter must fill its own store with both rules and leave the other seven empty.
            // This holds in the next round only because the store is cleared at the end of this
            // reader.
            for (const auto& [other, otherStore] : tables)
                EXPECT_EQ((database.*otherStore).ruleCount(), other == function ? 2u : 0u) << function << " " << other;
            // The first rule names no match kind and works as a prefix: "work.a" gets the value 4
            // of 'work'.
            const std::optional<MetricRuleResult> rule = (database.*store).lookup(internString(database.strings, "work.a"));
            ASSERT_TRUE(rule.has_value()) << function;
            EXPECT_EQ(rule->value, 4);
            (database.*store).clear();
        });
    }
}

TEST_F(RunLibrary, ProcessFriendlyNamesTranslatesTheCountThenWhileTheBudgetLasts)
{
    std::string names;
    // The zero byte is appended as a character, so it becomes part of the string and ends each
    // name in the list.
    for (int i = 0; i < 200; ++i)
        names += "pkg::f" + std::to_string(i) + '\0';
    const uint32_t id = addRun([&](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
        builder.addStringList(internString(database.strings, ".sampler.methodNameMap"), names.data(),
                              uint32_t(names.size()));
    });
    const std::string run = idText(id);
    const std::string pending = "return TelemetryRun.getNumFriendlyNamesToProcess(" + run + ")";
    expectResults(pending, {"200"});
    expectResults("TelemetryRun.processFriendlyNames(" + run + ", 3) return #Recorded.translated", {"3"});
    // A count of 0 translates nothing: the record stays at 3, and 197 of the 200 names remain.
    expectResults("TelemetryRun.processFriendlyNames(" + run + ", 0) return #Recorded.translated", {"3"});
    expectResults(pending, {"197"});
    readRun(id, [](telemetry::Run& found) {
        TelemetryDataBase& database = *found.database;
        const uint32_t first = internString(database.strings, "pkg::f0");
        EXPECT_STREQ(database.strings.getString(database.getFriendlyNameId(first, true, nullptr)), "PKG::F0");
    });

    // Each translation takes 2 ms of processor time: a 30 ms budget ends the work with names left.
    const Outcome outcome = ScriptLibraries::run(R"(
        local translate = FeedHandler.functionNameToString
        FeedHandler.functionNameToString = function(...)
          local until_ = os.clock() + 0.002
          while os.clock() < until_ do end
          return translate(...)
        end
        TelemetryRun.processFriendlyNames()" + run + R"(, -1, 30)
        FeedHandler.functionNameToString = translate
        return #Recorded.translated - 3, TelemetryRun.getNumFriendlyNamesToProcess()" + run + R"())");
    ASSERT_EQ(outcome.status, 0) << outcome.results[0];
    const int translated = std::stoi(outcome.results[0]);
    // At 2 ms a name, 30 ms allow about 15, but machines differ, so any number from 1 to 196 will
    // do. The sum must be exact, though: 15 translated would leave 182 pending.
    EXPECT_GT(translated, 0);
    EXPECT_LT(translated, 197);
    EXPECT_EQ(std::stoi(outcome.results[1]), 197 - translated);
    expectResults("TelemetryRun.processFriendlyNames(" + run + ", -1, 1e9)\n" + pending, {"0"});
}

// Counts beyond the integer range stand for "all" or "none" and never overflow the count down.
TEST_F(RunLibrary, ProcessFriendlyNamesTakesCountsBeyondTheIntegerRange)
{
    // A negative count means all names only when a time budget comes with it: -2^63 with 1000 ms
    // translates all 3, without a budget none.
    const struct {
        const char* arguments;
        const char* translated;
    } cases[] = {
        {"-2^63, 1000", "3"}, {"2^63", "3"}, {"1e300", "3"}, {"-1e300", "0"}, {"-2^63", "0"}, {"0/0", "0"},
    };
    // The explicit length keeps all three names of five bytes each; without it the string would
    // end at the first zero byte.
    const std::string names("a::f\0b::g\0c::h\0", 15);
    for (const auto& c : cases) {
        // Each case needs a fresh run, since translated names are no longer pending.
        const std::string run = idText(addRun([&](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
            builder.addStringList(internString(database.strings, ".sampler.methodNameMap"), names.data(),
                                  uint32_t(names.size()));
        }));
        expectResults("TelemetryRun.processFriendlyNames(" + run + ", " + c.arguments + ")\n"
                      "return 3 - TelemetryRun.getNumFriendlyNamesToProcess(" + run + ")",
                      {c.translated});
    }
}

TEST_F(RunLibrary, ALibraryCallFromInsideALockedCallRaisesInsteadOfWaiting)
{
    std::string names("a::f\0b::g\0", 10);
    const uint32_t id = addRun([&](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
        builder.addStringList(internString(database.strings, ".sampler.methodNameMap"), names.data(),
                              uint32_t(names.size()));
    });
    const std::string run = idText(id);
    // The translator runs while processFriendlyNames holds the run, so both calls it makes back
    // into the library must fail at once. The errors are caught there, and the outer call still
    // finishes its one name, leaving 1 of 2.
    expectResults(R"(
        local nested = {}
        FeedHandler.functionNameToString = function(name)
          table.insert(nested, select(2, pcall(TelemetryRun.numberOfFrames, )" + run + R"()))
          table.insert(nested, select(2, pcall(Telemetry.numberOfRuns)))
          return name
        end
        TelemetryRun.processFriendlyNames()" + run + R"(, 1)
        return nested[1], nested[2], TelemetryRun.getNumFriendlyNamesToProcess()" + run + ")",
                  {"TelemetryRun called while a run is locked", "TelemetryRun called while a run is locked", "1"});
}

TEST_F(RunLibrary, AnArgumentErrorInsideALockedCallReleasesTheLocks)
{
    const uint32_t id = addRun([](TelemetryDataBaseBuilder&, TelemetryDataBase& database) {
        database.runKind.isBrowserRun = true;
    });
    const std::string run = idText(id);
    EXPECT_THAT(errorOf("TelemetryRun.enableWebkitSampler(" + run + ", 'yes')"),
                HasSubstr("bad argument #2 to 'enableWebkitSampler' (boolean expected, got string)"));
    expectResults("return select('#', TelemetryRun.enableWebkitSampler(" + run + ", true))", {"0"});

    // The lock is taken on another thread, so that a run left locked shows up as a failed
    // expectation after 10 seconds and does not hang the test here.
    std::promise<void> locked;
    std::thread writer([&] {
        RunGuard guard(id, true);
        locked.set_value();
    });
    const bool tookTheLock = locked.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(tookTheLock) << "the failed call kept the run locked";
    // Joining a thread that still waits for the lock would never return, and destroying a joinable
    // one would end the process, so it is detached in that case.
    if (tookTheLock)
        writer.join();
    else
        writer.detach();
}

TEST_F(RunLibrary, CommandsToARunWithoutLiveSourceDoNothing)
{
    const uint32_t id = runWithFrames(2);
    const std::string run = idText(id);
    expectResults("return select('#', TelemetryRun.sendTargetCommand(" + run + ")), "
                  "select('#', TelemetryRun.enableWebkitSampler(" + run + ")), "
                  "select('#', TelemetryRun.stopRun(" + run + ")), TelemetryRun.isRunActive(" + run + "), "
                  "TelemetryRun.saveTelemetryFile(" + run + ", 'saved.kvl')",
                  {"0", "0", "0", "false", "false", "0"});
}

// A save the file system refuses tells the system's reason after the result and the length, which the user then reads.
TEST_F(RunLibrary, ASaveThatFailsGivesTheSystemsReason)
{
    const uint32_t id = runWithFrames(2);
    const std::filesystem::path folder = std::filesystem::path(std::getenv("TMPDIR")) / "failed-saves";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "opened.kvl";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the run is pointed at it.
    std::ofstream(file, std::ios::binary) << std::string(100000, 'x');
    {
        RunGuard guard(id, true);
        ASSERT_NE(guard.run(), nullptr);
        guard.run()->setOpenedFilePath(file);
    }
    struct Case {
        const char* what;
        std::string target;
        std::string reason;
    };
    const Case cases[] = {
        {"a missing folder", "/no/such/folder/saved.kvl", "No such file or directory"},
        {"a full disk", (folder / "saved.kvl").string(), "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit stands in for the full disk: the 100000 bytes cannot be written within 4096.
        // It is set only after the source file was written, and ends with each round.
        const platform::testing::FileSizeLimit limit(4096);
        expectResults("return TelemetryRun.saveTelemetryFile(" + idText(id) + ", '" + c.target + "')",
                      {"false", "0", c.reason});
    }
    // A save that breaks off must not leave a partial file behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "saved.kvl"));
}

TEST_F(RunLibrary, CaptureDatabaseWritesTheDumpAndDumpMetricTreeAReportUnderHome)
{
    const uint32_t id = runWithFrames(3);
    const std::string run = idText(id);
    const std::filesystem::path captured = std::filesystem::path(std::getenv("TMPDIR")) / "captured.txt";
    expectResults("return TelemetryRun.captureDatabase(" + run + ", '" + captured.string() + "'), "
                  "TelemetryRun.captureDatabase(" + run + ", '/no/such/folder/x.txt')",
                  {"true", "false"});
    std::ostringstream expected;
    // The same writer run directly on the database gives the expected text, so the file must match
    // it byte for byte.
    readRun(id, [&](telemetry::Run& found) { writeCaptureDatabaseText(*found.database, expected); });
    std::ifstream in(captured, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected.str());

    expectResults("return select('#', TelemetryRun.dumpMetricTree(" + run + "))", {"0"});
    const std::filesystem::path documents = std::filesystem::path(std::getenv("HOME")) / "PeliscaDocuments";
    std::vector<std::filesystem::path> reports;
    for (const auto& entry : std::filesystem::directory_iterator(documents))
        reports.push_back(entry.path());
    // The report's name is not known in advance, so it is found as the only entry of the folder;
    // anything else in there would fail the test.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(reports[0].filename().string(), StartsWith("MetricForest "));
    std::ifstream report(reports[0]);
    const std::string text(std::istreambuf_iterator<char>(report), {});
    EXPECT_THAT(text, StartsWith("LUA_DEBUG_MEMORY_TRACKING not enabled in TelemetryRunGlue\n\n\n----- Database -----\n"));
    EXPECT_THAT(text, HasSubstr("----- Metric Tree ------"));
    EXPECT_THAT(text, HasSubstr("\nGrand total: "));
}

}
}
