// The telemetry-script driver run on generated captures: exit statuses, loads of each kind, module paths and the script side it sets up.
#include "telemetry/capture/SimpleValueMap.h"
#include "telemetry/capture/TelemetryFileMetaData.h"
#include "telemetry/capture/tests/support/KvlFiles.h"
#include "telemetry/capture/tests/support/LossRecordOccupants.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"
#include "tools/tests/script/ScriptFiles.h"
#include "tools/tests/support/TracesWithoutRun.h"

#include "platform/subprocess/ProgramSearch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace telemetry::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Takes a container that has data() and size(), such as a byte vector or std::string. A string
// literal has neither, so callers wrap it in std::string. The name may lead into a subfolder,
// which must exist already.
template <typename Bytes>
std::string write(const std::string& name, const Bytes& bytes)
{
    const fs::path path = temporary(name);
    // An existing file of that name is replaced, and the new one is closed at the end of the
    // statement, ready for the driver to read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

// The std::string parameter lets callers pass a literal, which write itself could not take.
std::string script(const std::string& name, const std::string& code)
{
    return write(name, code);
}

// The folder is the working folder of the program. It is TMPDIR unless a test needs to show what
// the driver does elsewhere.
Outcome runProgram(const char* program, const std::vector<std::string>& arguments, const fs::path& folder = temporary(""))
{
    return platform::testenv::runProgram(program, arguments, {folder, "", {}});
}

Outcome runScript(const std::vector<std::string>& arguments, const fs::path& folder = temporary(""))
{
    return runProgram(TELEMETRY_SCRIPT, arguments, folder);
}

std::string kvlWithMetadata()
{
    // The capture has to be on disk first, since the metadata is appended to the file by its path.
    // The value 42 is what a script later reads as METADATA.answer.
    const std::string path = write("meta.kvl", makeKvl(KvlOptions::emptyMetaHeader()));
    SimpleValueMap metadata;
    metadata.set("answer", int32_t(42));
    appendFileMetaData(path, 0, metadata);
    return path;
}

// The cases cover the driver's statuses: 0 when the script ends, the script's own number after
// os.exit, 1 for wrong usage or a file that cannot be opened, 2 for a capture that makes no run,
// and 3 for a script with a syntax error or an uncaught error.
TEST(TelemetryScript, ExitStatuses)
{
    const std::string capture = write("metrics.bin", metricsStream());
    // Prints the number of its arguments and the arguments, so a run with a and b gives "ran", 2,
    // a and b, without the capture and the script path among them.
    const std::string ends = script("ends.lua", "print('ran', select('#', ...), ...)");
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string out;
        // The beginning of the error output, as some messages go on with details that the table
        // does not spell out. An empty text stands for no error output.
        std::string err;
    } cases[] = {
        {"ends", {capture, ends, "a", "b"}, 0, "ran\t2\ta\tb\n", ""},
        {"exits", {"--no-capture", script("exit.lua", "os.exit(5)")}, 5, "", ""},
        {"no arguments", {}, 1, "", "usage: telemetry-script [--host] [--app] (CAPTURE | --no-capture) SCRIPT.lua [ARG]...\n"},
        {"--app without a script", {"--app", "--no-capture"}, 1, "", "usage: "},
        {"no script", {"--no-capture"}, 1, "", "usage: "},
        {"an option it does not know", {"--other", ends}, 1, "", "usage: "},
        {"missing capture", {temporary("missing.kvl").string(), ends}, 1, "", "telemetry-script: cannot open "},
        {"capture is a folder", {temporary("").string(), ends}, 1, "", "telemetry-script: cannot open "},
        {"missing script", {capture, temporary("missing.lua").string()}, 1, "", "telemetry-script: cannot open "},
        {"capture makes no run", {write("garbage.kvl", std::string("not telemetry")), ends}, 2, "",
         "loadTelemetryFile - " + temporary("garbage.kvl").string()
             + ": the file does not start with the telemetry signature\r\ntelemetry-script: "
             + temporary("garbage.kvl").string() + " made no run (unparsableTelemetryData)\n"},
        {"trace makes no run", {write("empty.trace", std::string(R"({"traceEvents": []})")), ends}, 2, "",
         "unparsableTelemetryData: " + temporary("empty.trace").string() + ": no thread of the trace has a span\n"
             + "telemetry-script: " + temporary("empty.trace").string() + " made no run (unparsableTelemetryData)\n"},
        {"syntax error", {capture, script("syntax.lua", "print(")}, 3, "", "telemetry-script: "},
        {"raised error", {"--no-capture", script("raise.lua", "print('before') error('broken')")}, 3, "before\n",
         "telemetry-script: " + temporary("raise.lua").string() + ":1: broken\n"},
    };
    // The files of the cases were written while the table was built, so they are in place before
    // the first run.
    for (const auto& c : cases) {
        const Outcome outcome = runScript(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.name;
        EXPECT_THAT(outcome.err, StartsWith(c.err)) << c.name;
        // Any text starts with the empty string, so the prefix check above proves nothing for
        // these cases and the output is compared as a whole.
        if (c.err.empty()) {
            EXPECT_EQ(outcome.err, "") << c.name;
        }
    }
    // The table checks just the driver's name for the syntax error. This run uses the syntax.lua
    // written for that case again and looks for the file, the line and Lua's own message.
    EXPECT_THAT(runScript({capture, temporary("syntax.lua").string()}).err, HasSubstr("syntax.lua:1: unexpected symbol"));
}

// A trace that yields no run ends the driver as any capture that makes no run, named; one whose JSON breaks off after
// its spans runs the script on them and tells that its end was not loaded.
TEST(TelemetryScript, TracesThatYieldNoRunEndWithStatus2AndOneReadInPartTellsItsEnd)
{
    const std::string ends = script("ends.lua", "print(#RUNS)");
    for (const auto& c : tools::testing::tracesWithoutRunAndOneCut()) {
        // Each case overwrites the same file, and the message is then expected to name that path.
        const std::string trace = write("told.trace", c.text);
        const Outcome outcome = runScript({trace, ends});
        EXPECT_EQ(outcome.status, c.yieldsRun ? 0 : 2) << c.what << ": " << outcome.err;
        EXPECT_THAT(outcome.err, HasSubstr(trace)) << c.what;
        // Both outcomes are told on the error output: a trace cut after its spans as incomplete
        // although the script runs, the others as having made no run.
        EXPECT_THAT(outcome.err, HasSubstr(c.yieldsRun ? "traceFileIncomplete: " : "made no run (unparsableTelemetryData)"))
            << c.what;
        // Without a run the script is not started, so its count of runs is missing from the
        // output.
        EXPECT_EQ(outcome.out, c.yieldsRun ? "1\n" : "") << c.what;
    }
}

// A capture cut inside a value runs its script at once and tells its torn tail, as one without a loss record does, when
// a named pipe nobody writes to stands under the record's name (the other things that may stand there:
// CaptureLossRecordTest).
TEST(TelemetryScript, ACaptureRunsAtOnceAsWithoutALossRecordBesideAPipeUnderTheRecordsName)
{
    const Bytes kvl = makeKvl();
    // Leaving off the last byte ends the file inside a value, which gives the torn tail.
    const fs::path capture = write("torn.kvl", Bytes(kvl.begin(), kvl.end() - 1));
    const std::string frames = script("frames.lua", "print(TelemetryRun.numberOfFrames(RUN))");
    // Opening a pipe that nobody writes to can block without end. The timeout program stops the
    // driver after 30 seconds, and kills it 5 seconds later if it is still there, so a driver that
    // waits fails the test instead of hanging it.
    const fs::path timeout = platform::findProgramOnPath("timeout");
    ASSERT_FALSE(timeout.empty());
    const auto run = [&] {
        return runProgram(timeout.c_str(), {"--kill-after=5", "30", TELEMETRY_SCRIPT, capture.string(), frames});
    };
    // This run has nothing under the record's name and is the measure for the one beside the pipe.
    const Outcome without = run();
    ASSERT_EQ(without.status, 0) << without.err;
    // A true record must change the error output. That shows the driver does look under this name,
    // without which the comparison with the pipe would prove nothing.
    writeTrueLossRecord(capture);
    EXPECT_THAT(run().err, HasSubstr("writing this capture failed")) << "a true record is told";
    // The true record is removed to free the name for the pipe.
    clearLossRecordName(capture);
    makeLossRecordPipe(capture);
    const Outcome beside = run();
    EXPECT_EQ(beside.status, 0) << "124 and up: still waiting after 30 s";
    // Output and error output must be the same as without a record, so the pipe is neither waited
    // for nor mentioned.
    EXPECT_EQ(beside.out, without.out);
    EXPECT_EQ(beside.err, without.err);
    clearLossRecordName(capture);
}

TEST(TelemetryScript, LoadsEachKindOfCaptureAndTellsTheScripts)
{
    // One line tells the number of runs, whether RUN is the first of them and the announced one,
    // the metadata, the announced type and flags, the number of announcements and whether the run
    // has frames. METADATA may be nil, and the script then prints nil for the answer.
    const std::string report = script("report.lua", R"(
        local announced = Driver.newRuns[1]
        print(#RUNS, RUN == RUNS[1], RUN == announced.id, METADATA and METADATA.answer, announced.type,
              announced.standby, announced.monitor, #Driver.newRuns, TelemetryRun.numberOfFrames(RUN) > 0))");
    const std::string rdp = readText(BROWSER_FIXTURES "/old-protocol.rdp");
    const struct {
        std::string capture;
        const char* out;
    } cases[] = {
        {write("stream.bin", metricsStream()), "1\ttrue\ttrue\tnil\tvintar\tfalse\ttrue\t1\ttrue\n"},
        {kvlWithMetadata(), "1\ttrue\ttrue\t42\tvintar\tfalse\ttrue\t1\ttrue\n"},
        {write("capture.rdp", rdp), "1\ttrue\ttrue\tnil\twebkit\tfalse\ttrue\t1\ttrue\n"},
        {write("events.trace", std::string(R"({"traceEvents":[{"pid":7,"tid":1,"ts":600,"ph":"B","name":"Run"},)"
                                           R"({"pid":7,"tid":1,"ts":900,"ph":"E"},)"
                                           R"({"pid":7,"tid":2,"ts":5,"ph":"X","name":"NoSpans"}]})")),
         "1\ttrue\ttrue\tnil\ttracing\tfalse\ttrue\t1\ttrue\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runScript({c.capture, report});
        EXPECT_EQ(outcome.status, 0) << c.capture << ": " << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.capture;
    }
}

TEST(TelemetryScript, AppLoadsThroughTheRunManagerAndRecordsFailures)
{
    // The listener added to the application must be called once by one Driver.idle. The file in
    // arg[1] is then opened through the application, and Driver.drainPump handles the outcome
    // before the counts are printed again.
    const std::string report = script("app.lua", R"(
        local runManager = PeliscaApp.runManager
        local run = runManager:currentRun()
        print(#runManager.runs, #runManager.pendingRuns, run.id == RUN, run.runData.numFrames == TelemetryRun.numberOfFrames(RUN),
              FeedHandler == require("managers.FeedHandler"), #Driver.failures)
        local ticks = 0
        PeliscaApp.idleListeners[#PeliscaApp.idleListeners + 1] = function() ticks = ticks + 1 end
        Driver.idle()
        print(ticks, Optimize_notifyClientConfigRequest():match("^Version = 1") ~= nil)
        Telemetry.openTelemetryFile(arg[1])
        Driver.drainPump()
        print(#runManager.runs, #Driver.failures, Driver.failures[1]))");
    const std::string garbage = write("app-garbage.kvl", std::string("not telemetry"));
    // The capture itself is valid and becomes the current run. The garbage file is passed on as
    // the script's argument, so it fails while the script runs and not at the driver's start.
    const Outcome outcome = runScript({"--app", write("app.bin", metricsStream()), report, garbage});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The failed load adds one recorded failure with the text for the user, and the number of runs
    // stays at 1.
    EXPECT_EQ(outcome.out, "1\t0\ttrue\ttrue\ttrue\t0\n"
                           "1\ttrue\n"
                           "1\t1\tA new session can't be opened from \"" + garbage
                               + "\" because its telemetry data isn't valid.\n");
    // With --app and no capture the run manager is there but has no runs.
    EXPECT_EQ(runScript({"--app", "--no-capture", script("app-empty.lua", "print(#PeliscaApp.runManager.runs)")}).out, "0\n");
}

TEST(TelemetryScript, CaptureDatabaseOfALoadedStreamEqualsTelemetryDump)
{
    const std::string capture = write("dumped.kvl", samplerAndMemoryStream());
    const std::string captured = temporary("captured.txt").string();
    // The script has the driver write its database to the file named by arg[1], and prints true
    // when that worked.
    const Outcome outcome = runScript({capture, script("capture.lua", "print(TelemetryRun.captureDatabase(RUN, arg[1]))"),
                                       captured});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "true\n");
    const Outcome dumped = runProgram(TELEMETRY_DUMP, {capture});
    // The dump is the measure for the comparison, so the test stops if it could not be made.
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    // The two programs load the same file, and their texts must agree in full. A change to the
    // format of one has to reach the other.
    EXPECT_EQ(readText(captured), dumped.out);
}

TEST(TelemetryScript, ModulesComeOnlyFromTheRepositorysScripts)
{
    // The stray module lies in the working folder of the driver, where Lua's usual search path
    // with its ./?.lua entry would find it.
    const fs::path folder = temporary("work");
    fs::create_directories(folder);
    write("work/x.lua", std::string("print('the stray module ran') return true"));
    // The script expects the module not to be found, and an empty package.cpath, which leaves no
    // place to load C modules from.
    const Outcome outcome = runScript({"--no-capture", script("require.lua", R"(
        local ok, message = pcall(require, "x")
        print(ok, message:match("module 'x' not found") ~= nil, package.cpath == "")
        for entry in package.path:gmatch("[^;]+") do print(entry) end)")},
                                      folder);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "false\ttrue\ttrue\n" PROFILER_SCRIPTS "/tests/standins/?.lua\n" PROFILER_SCRIPTS "/?.lua\n");
}

// Driver.run returns false when its time is up and true when it was told to quit. A quit made
// beforehand ends the next run at once, even one without a time limit. It counts once: after the
// quit from the new run's notification, Driver.run(0) returns false again.
TEST(TelemetryScript, DriverRunServesMainThreadWorkUntilQuitOrTime)
{
    const Outcome outcome = runScript({"--no-capture", script("run.lua", R"(
        local start = Driver.now()
        print(Driver.run(0.2), Driver.now() - start >= 0.2)
        Driver.quit()
        print(Driver.run())
        FeedHandler.notifyNewRun = function(id) print("new run", id) Driver.quit() end
        Telemetry.openTelemetryFile(arg[1])
        print(Driver.run(60), Driver.run(0)))"),
                                       write("served.bin", metricsStream())});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The notification prints its line while Driver.run(60) is still working, so it comes before
    // the line with the two results. The first run has the id 0.
    EXPECT_EQ(outcome.out, "false\ttrue\ntrue\nnew run\t0\ntrue\tfalse\n");
}

// A process of its own: the end time parseMetric keeps starts at 0.
TEST(TelemetryScript, DriverTablesGeneralAndRunsFromMetricTables)
{
    const std::string captured = temporary("tables.txt").string();
    // Three metric tables become the runs 0 to 2, and each database is written to a file that ends
    // in its id. The fourth table has an end time of 1, below the 300 reached before, and one of
    // 2e19, above the largest unsigned 64-bit number, and makes no run.
    const Outcome outcome = runScript({"--no-capture", script("tables.lua", R"(
        print(Telemetry.parseMetric({{name = "first"}}), Telemetry.parseMetric({{name = "a", endTime = 100}, {name = "b", endTime = 250}}),
              Telemetry.parseMetric({{name = "c", endTime = 300}}))
        for id = 0, 2 do TelemetryRun.captureDatabase(id, arg[1] .. id) end
        print(Telemetry.parseMetric({{name = "d", endTime = 1}, {name = "e", endTime = 2e19}}), #Driver.events)
        Driver.drainPump()
        local e = Driver.events[1]
        print(#Driver.events, e.run, e.name, e.value)
        print(FeedHandler.functionNameToString("pkg.Game::Player/update", true))
        print(FeedHandler.functionNameToString("plain", false))
        print(FeedHandler.valueMetricToString({}), select(2, pcall(Driver.tree, {})))
        local paths = General.getTelemetryConfigFilePaths(true)
        print(#paths, paths[1] == os.getenv("HOME") .. "/.telemetry.cfg", General.currentTimeMillis() < 60000))"),
                                       captured});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The failed table gives nil at once, but its event is not there until Driver.drainPump has
    // run: the count goes from 0 to 1. The event's run is 4294967295, the largest unsigned 32-bit
    // number, and none of the three ids.
    EXPECT_EQ(outcome.out, "0\t1\t2\n"
                           "nil\t0\n"
                           "1\t4294967295\tunparsableTelemetryData\tnil\n"
                           "pkg.Game::Player/update\tpkg.Game\tnil\tpkg.Game::Player/update\tpkg.Game\tnil\n"
                           "plain\tnil\tnil\tplain\tnil\tnil\n"
                           "nil\tbad argument #1 to '?' (optimize.VirtualizedTree expected, got table)\n"
                           "1\ttrue\ttrue\n");
    EXPECT_THAT(readText(captured + "0"), HasSubstr("{n=\"first\",t=0,ty=\"N\"}"));
    // Times are counted from the last end time of the calls before, not from the metric before.
    // The first table had no end time, so a and b keep 100 and 250.
    EXPECT_THAT(readText(captured + "1"), HasSubstr("{n=\"a\",t=100,ty=\"N\"},\n{n=\"b\",t=250,ty=\"N\"}"));
    // The call before ended at 250, so an end time of 300 gives 50.
    EXPECT_THAT(readText(captured + "2"), HasSubstr("{n=\"c\",t=50,ty=\"N\"}"));
}

}
}
