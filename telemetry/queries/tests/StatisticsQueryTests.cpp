// TelemetryRun's statistics queries on a listed run: the frame-statistics tables in both forms, the session table and their capture twins.
#include "telemetry/queries/StatisticsTables.h"
#include "telemetry/queries/tests/support/FiveFrameRun.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace telemetry::testing {
namespace {

using ::testing::HasSubstr;

// show(value): a table's keys in sorted order, nested, as one line.
constexpr const char* showFunction = R"(
    function show(value)
      if type(value) ~= "table" then return tostring(value) end
      local keys = {}
      for key in pairs(value) do table.insert(keys, key) end
      table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
      local parts = {}
      for _, key in ipairs(keys) do table.insert(parts, tostring(key) .. "=" .. show(value[key])) end
      return "{" .. table.concat(parts, ",") .. "}"
    end
    -- Packages by the text before "::"; those of "pkg." have the parent "pkg".
    FeedHandler.functionNameToString = function(name)
      local package = name:match("^(.-)::") or "other"
      return name, package, nil, name, package, package:match("^pkg%.") and "pkg" or nil
    end
)";

// The fixture puts show() and a package-naming hook into the script state, adds one run fed with
// five frames, and keeps that run's id both as a number and as script text. The tests build Lua
// calls as strings around that text and compare the results as strings.
class StatisticsQueries : public ScriptLibraries {
protected:
    StatisticsQueries()
    {
        // The helper chunk only defines globals and returns nothing, hence the empty result list.
        // It has to run before a query calls show() or needs the package hook.
        expectResults(showFunction, {});
        // The statistics tables go into the database before the first event is fed, so the whole
        // feed is recorded with them in place.
        id_ = addRun([](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
            fillStatisticsTables(database);
            TimedFeed feed(builder, database);
            feedFiveFrames(feed);
        });
        run_ = idText(id_);
    }

    // Only text is built here; nothing runs until a test hands it to the script state. The run id
    // is always placed first, so the first value in arguments is the script function's argument 2.
    std::string call(const std::string& function, const std::string& arguments)
    {
        return "TelemetryRun." + function + "(" + run_ + ", " + arguments + ")";
    }

    uint32_t id_;
    std::string run_;
};

TEST_F(StatisticsQueries, FrameStatisticsTablesDefaultToOneFrameAndTheCurrentValues)
{
    // Both calls are made in one chunk and compared through show(), because comparing two Lua
    // tables with == would compare their identity and not their contents.
    expectResults("return show(" + call("queryFrameStatistics", "2") + ") == show("
                      + call("queryFrameStatistics", "2, 2, 'current', 'current'") + ")",
                  {"true"});
    // The summary names are matched exactly: a capital letter, a trailing blank and a shortened
    // word are each refused with an error instead of falling back to the default.
    for (const char* summaries : {"1, 1, 'Peak'", "1, 1, 'current', 'peak '", "1, 1, 'avg'"})
        EXPECT_THAT(errorOf(call("queryFrameStatistics", summaries)), HasSubstr("Invalid memory summary type"));
    // With the run id as argument 1 and the frames as 2 and 3, the table stands at argument 4. A
    // wrong type gives this argument error, an unknown word the summary error above.
    EXPECT_THAT(errorOf(call("queryFrameStatistics", "1, 1, {}")), HasSubstr("bad argument #4"));
    // Frame 9 lies beyond the five frames fed, and 3 to 2 is a reversed range. Both give nil and
    // raise no error.
    expectResults("return " + call("queryFrameStatistics", "9") + ", " + call("queryAggregateFrameStatistics", "3, 2"),
                  {"nil", "nil"});
}

TEST_F(StatisticsQueries, TheTwoFormsDifferInStartOtherAndEvents)
{
    // Each piece ends in a newline and declares a local, so any return statement can be appended
    // to the same chunk and read all three tables.
    const std::string frames = "local peak = " + call("queryFrameStatistics", "1, 4, 'peak'") + "\n"
                               "local average = " + call("queryFrameStatistics", "1, 4, 'average'") + "\n"
                               "local aggregate = " + call("queryAggregateFrameStatistics", "1, 4") + "\n";
    // The memory values are multiples of 1024: 3993600 is 3900 * 1024 and 512000 is 500 * 1024.
    // The nil results show that "other" is missing from the average form as well as from the
    // aggregate, and that the aggregate has no start time.
    expectResults(frames + "return show(peak.memory.other), average.memory.other, aggregate.memory.other,"
                           " peak.time.start, aggregate.time.start, aggregate.time.total, #aggregate.events",
                  {"{1=3993600,2=512000,3=1536000,4=0,5=819200}", "nil", "nil", "0", "nil", "1000", "0"});
    // Frame 2 alone: two mouse events and a trace; the aggregate lists its track counts above 0.
    expectResults("return show(" + call("queryFrameStatistics", "2") + ".events), show("
                      + call("queryAggregateFrameStatistics", "2") + ".events)",
                  {"{1={count=2,info=1,name=.player.mouse.down},2={count=1,info=3,name=.trace,resource=hello}}",
                   "{1={count=2,info=1},2={count=1,info=3}}"});
}

TEST_F(StatisticsQueries, PackagesCarryTheirParentsAndCpuIsAlwaysThere)
{
    // The hook gives a parent only to names that begin with "pkg.", so pkg.Game has parent=pkg
    // while pkg itself has none, and show() prints no key for a nil field. Frame 3 still gets a
    // cpu table, filled with zeros.
    expectResults("local frame = " + call("queryFrameStatistics", "2") + "\n"
                  "return show(frame.time.packages), show(frame.cpu), show(" + call("queryFrameStatistics", "3")
                      + ".cpu), frame.invalidData",
                  {"{1={count=1,duration=500,name=pkg},2={count=1,duration=500,name=pkg.Game,parent=pkg}}",
                   "{average=0,peak=3700}", "{average=0,peak=0}", "nil"});
}

// The package names are translated by the scripts while the statistics are computed; the
// translations leave the script stack before the result is pushed.
TEST_F(StatisticsQueries, IsTrivialAnswersAfterTranslatingPackageNames)
{
    expectResults("return TelemetryRun.isTrivial(" + run_ + ")", {"true"});
}

TEST_F(StatisticsQueries, SessionRowsHoldTheirNodesWithFrameNumbers)
{
    // The session table has to be set before the query, because its entries decide the rows: three
    // prefixes give three rows in the same order. The prefix .player.mouse picks up
    // .player.mouse.down, and the third row is present although it holds no nodes.
    expectResults("TelemetryRun.setSessionStatsTable(" + run_ + ", {{prefix = '.player.mouse', value = 1},"
                  " {prefix = '.mem.used', value = 2}, {prefix = '.rend.draw', value = 3}})\n"
                  "local session = " + call("querySessionStatistics", "2, 3") + "\n"
                  "local mouse, used = session[1], session[2]\n"
                  "return session.isDataValid, #session, #mouse, mouse[2].timeStamp, mouse[2].frameNumber,"
                  " mouse[2].functionName, used[1].value, used[1].frameNumber, #session[3]",
                  {"true", "3", "2", "1150", "2", ".player.mouse.down", "6000", "2", "0"});
    expectResults("return " + call("querySessionStatistics", "9"), {"nil"});
}

TEST_F(StatisticsQueries, CaptureTwinsWriteTheRecordsOrReportFalse)
{
    const std::string path = writeFile("statistics.txt", std::string());
    // The folder does not exist, so a file cannot be created there. That separates a failed write
    // from a refused range in the calls below.
    const std::string missing = std::string(std::getenv("TMPDIR")) + "/no/such/folder/file.txt";
    // The third call names a writable file but the reversed range 3 to 2, so its false comes from
    // the range. The second and fourth have usable frames and fail on the path.
    expectResults("return " + call("captureFrameStatistics", "'" + path + "', 1, 1, 'current', 'current'") + ", "
                      + call("captureFrameStatistics", "'" + missing + "', 1, 1, 'current', 'current'") + ", "
                      + call("captureAggregateFrameStatistics", "'" + path + "', 3, 2") + ", "
                      + call("captureSessionStatistics", "'" + missing + "', 1, 1"),
                  {"true", "false", "false", "false"});
    // Unlike the query, the capture has no default for its second summary. Counting the run id,
    // the path, two frames and the first summary, the absent one is argument 6.
    EXPECT_THAT(errorOf(call("captureFrameStatistics", "'" + path + "', 1, 1, 'current'")), HasSubstr("bad argument #6"));
}

// A negative category would read as a huge unsigned amount of memory.
TEST_F(StatisticsQueries, NegativeMemoryIsPushedAsNone)
{
    // The record is made by hand on a database of its own, so negative values can be set directly
    // without a feed that would have to produce them.
    TelemetryDataBase database(0);
    fillStatisticsTables(database);
    FrameStatistics record(database, 0);
    // Two negative entries are set beside one positive one, which shows that only the negative
    // ones become 0: the 3 is pushed as 3 * 1024 = 3072. C++ index 0 is Lua index 1.
    record.memory[0] = -5;
    record.memory[1] = 3;
    record.otherSumMemory[0] = -1;
    // The push leaves the table on top of the Lua stack; lua_setglobal pops it and gives it the
    // name the next chunk reads.
    pushFrameStatisticsTable(L, record, StatisticsTableForm::rangeWithOther);
    lua_setglobal(L, "frame");
    expectResults("return frame.memory[1], frame.memory[2], frame.memory.other[1]", {"0", "3072", "0"});
}

}
}
