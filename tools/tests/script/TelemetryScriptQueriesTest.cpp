// The TelemetryRun queries through telemetry-script on a fixture stream: the capture twins' texts and the table checks, against a golden file.
#include "platform/testenv/RunProgram.h"
#include "telemetry/queries/tests/support/Golden.h"
#include "telemetry/queries/tests/support/QueryFixtureStream.h"


#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace telemetry::testing {
namespace {

namespace fs = std::filesystem;

// The run's classification tables, then each capture with its result and text, then the table checks.
constexpr const char* captureScript = R"(
local run, folder = RUN, arg[1]
TelemetryRun.setCategoryTable(run, {{prefix = '.rend.gl.swap', match = 'exact', value = 5, auxValue = 5},
                                    {prefix = '.rend', value = 2}, {prefix = '.zq', value = 4}, {prefix = '.', value = 1}})
TelemetryRun.setTreeFilterTable(run, {{prefix = '.filtered', value = 1}})
TelemetryRun.setMetricSummaryTable(run, {{prefix = '.tlm', value = '.exit'}})
TelemetryRun.setEventTable(run, {{prefix = '.player.mouse', value = 1}, {prefix = '.trace', match = 'exact', value = 2}})
TelemetryRun.setMemoryTable(run, {{prefix = '.mem.used', match = 'exact', value = 1}})
TelemetryRun.setMemoryMetrics(run, '.mem.total', '.mem.used')
TelemetryRun.setSessionStatsTable(run, {{prefix = '.player.mouse', value = 1}, {prefix = '.trace', value = 2}})
TelemetryRun.setRedrawnRegionsTable(run, {{prefix = 'dirty', value = 0, auxValue = 1}, {prefix = '.rend.screen', value = 0}})
local captures = {
  {'frame statistics 1', 'captureFrameStatistics', 1, 1, 'current', 'current'},
  {'frame statistics 1-3 peak average', 'captureFrameStatistics', 1, 3, 'peak', 'average'},
  {'aggregate statistics 1-3', 'captureAggregateFrameStatistics', 1, 3},
  {'session statistics 1-3', 'captureSessionStatistics', 1, 3},
  {'merged call tree', 'captureCallTreeForFrame', 1, 1, false, false, false, false},
  {'merged call tree, detailed metrics hidden', 'captureCallTreeForFrame', 1, 1, false, false, false, true},
  {'inverted call tree', 'captureCallTreeForFrame', 1, 1, true, false, false, false},
  {'inverted call tree with callers', 'captureCallTreeForFrame', 1, 1, true, true, false, false},
  {'sequence of frame 1', 'captureCallTreeForFrame', 1, 1, false, false, true, false},
  {'sequence of frame 1, detailed metrics hidden', 'captureCallTreeForFrame', 1, 1, false, false, true, true},
  {'sequence of frames 1-2', 'captureCallTreeForFrame', 1, 2, false, false, true, false, false},
  {'samples 1-3', 'captureSamplesForFrame', 1, 3, false, false, false},
  {'samples 1-3 inverted with callers', 'captureSamplesForFrame', 1, 3, false, true, true},
  {'allocations 1-3', 'captureMemorySamplesForFrame', 1, 3, false, false, false, false, false},
  {'live objects 1-3', 'captureMemorySamplesForFrame', 1, 3, false, false, false, true, false},
  {'redrawn regions 1', 'captureRedrawnRegionsForFrame', 1, 1, 5000},
  {'no frame 9', 'captureCallTreeForFrame', 9, 9, false, false, false, false},
}
for i, capture in ipairs(captures) do
  local path = folder .. '/capture' .. i
  local written = TelemetryRun[capture[2]](run, path, unpack(capture, 3, #capture))
  io.write('== ', capture[1], ': ', tostring(written), '\n')
  local file = io.open(path, 'rb')
  if file then io.write(file:read('*a'), '\n') file:close() end
end

local function show(value)
  if type(value) ~= 'table' then return tostring(value) end
  local keys = {}
  for key in pairs(value) do table.insert(keys, key) end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  for _, key in ipairs(keys) do table.insert(parts, tostring(key) .. '=' .. show(value[key])) end
  return '{' .. table.concat(parts, ',') .. '}'
end
print('== tables')
print(show(TelemetryRun.queryFrameStatistics(run, 3)) == show(TelemetryRun.queryFrameStatistics(run, 3, 3, 'current', 'current')))
print(select(2, pcall(TelemetryRun.queryFrameStatistics, run, 3, 3, 'Peak')))
print(show(TelemetryRun.queryFrameStatistics(run, 1)))
print(show(TelemetryRun.queryAggregateFrameStatistics(run, 1, 3)))
print(show(TelemetryRun.queryTracesForFrame(run, '.trace', 1, 3)))
print(show(Driver.tree(TelemetryRun.queryCallTreeForFrame(run, 1, 1, false, false, true, true), true)))
local tree, intervals = TelemetryRun.querySamplesForFrame(run, 1, 3, {}, false, false)
print(show(intervals), show(Driver.tree(tree, true)))
print(TelemetryRun.getFirstAndLastFrameWith3dData(run))
print(show(TelemetryRun.findNextFrameContainingString(run, 1, false, false, 'KEPT')),
      TelemetryRun.findNextFrameContainingMetric(run, 2, 'game.update'),
      TelemetryRun.findNextFrameWithMissingSamples(run, 1))
)";

// Runs the script on the fixture stream with the folder as its argument.
platform::testenv::ProgramOutcome runOnFixtureStream(const fs::path& folder, const std::string& code)
{
    // An output stream does not create folders, so the folder has to exist before the stream and
    // the script are written. Each test passes a folder name of its own, which keeps the files of
    // one test from replacing those of another.
    fs::create_directories(folder);
    const fs::path stream = folder / "queries.bin";
    // The bytes are held in a named vector because both its address and its size are needed for
    // the write.
    const std::vector<uint8_t> bytes = queryFixtureStream();
    // Binary mode keeps the stream byte for byte as generated. The file is closed at the end of
    // the statement, so it is complete when the driver opens it.
    std::ofstream(stream, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const fs::path script = folder / "script.lua";
    std::ofstream(script, std::ios::binary) << code;
    // The driver takes the capture first, then the script, and hands the rest to the script: the
    // stream is loaded before the script starts and can be used as RUN, and the folder arrives as
    // arg[1].
    return platform::testenv::runProgram(TELEMETRY_SCRIPT, {stream.string(), script.string(), folder.string()});
}

// The script sets the classification tables first, since the captures and queries after them are
// made on the classified run. It then lets seventeen captures write files named capture1 to
// capture17, copies each file that exists to its output under a heading, and ends with the query
// results. Those are printed by show, which sorts the keys of a table, because the order of pairs
// is not fixed and would make the text differ between runs.
TEST(TelemetryScriptQueries, CaptureTwinsAndTablesOfAFixtureStream)
{
    const platform::testenv::ProgramOutcome outcome = runOnFixtureStream(fs::path(std::getenv("TMPDIR")) / "captures", captureScript);
    // A script that broke off has printed just a part of the text, so the test stops here with the
    // error instead of reporting a difference from the golden file.
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The whole output is compared as one text. A capture that is added, moved or renamed in the
    // script therefore needs a matching change in the golden file.
    expectGolden(outcome.out, "query_captures.txt");
}

// The trees read the names of their run's database, which closing the run frees.
TEST(TelemetryScriptQueries, ATreeOfAClosedRunIsAScriptError)
{
    // Five trees of different queries are read once while the run is open, which shows that the
    // later failures come from closing it. After the close and a garbage collection each is read
    // again under pcall. The first tree is then released and read once more, and the last
    // statement reads the second tree without pcall so that its error ends the script.
    const platform::testenv::ProgramOutcome outcome = runOnFixtureStream(fs::path(std::getenv("TMPDIR")) / "closed", R"(
        TelemetryRun.setRedrawnRegionsTable(RUN, {{prefix = 'dirty', value = 0, auxValue = 1}, {prefix = '.rend.screen', value = 0}})
        local trees = {TelemetryRun.queryCallTreeForFrame(RUN, 1, 3, false, false, false, false),
                       TelemetryRun.queryCallTreeForFrame(RUN, 1, 1, true, true, false, false),
                       TelemetryRun.querySamplesForFrame(RUN, 1, 3, {}, false, false),
                       TelemetryRun.queryMemorySamplesForFrame(RUN, 1, 3, false, false, false, false, false),
                       TelemetryRun.queryRedrawnRegionsForFrame(RUN, 1, 1, 5000)[1]}
        for _, tree in ipairs(trees) do io.write(Driver.tree(tree, true).functionName, ' ') end
        print()
        TelemetryRun.closeRun(RUN)
        collectgarbage()
        for _, tree in ipairs(trees) do print(select(2, pcall(Driver.tree, tree, true))) end
        trees[1]:release()
        print(select(2, pcall(Driver.tree, trees[1])))
        Driver.tree(trees[2]))");
    // Status 3 is the driver's answer to an error the script did not catch, here the one from the
    // last statement. The pcalls before it do not affect the status.
    EXPECT_EQ(outcome.status, 3) << outcome.err;
    // The five trees must give this same message, whichever query made them.
    const std::string closed = "bad argument #1 to '?' (the tree's run was closed)\n";
    // The first line has a blank before its end because the script writes one after each name. The
    // last line shows that for a tree both released and of a closed run, the release is what gets
    // told.
    EXPECT_EQ(outcome.out, "root root root root .optimize.rend.pass \n" + closed + closed + closed + closed + closed
                               + "bad argument #1 to '?' (the tree was released)\n");
    // The uncaught error goes to the error output, apart from the messages the script printed
    // itself.
    EXPECT_NE(outcome.err.find("the tree's run was closed"), std::string::npos) << outcome.err;
}

}
}
