// The Telemetry library: files opened by their ending, metadata, run counts, limits and switches, the
// listener, and the notifications into the scripts with the progress monitor they lend.
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/TelemetryFileMetaData.h"
#include "telemetry/capture/TelemetryListener.h"
#include "telemetry/capture/TelemetryLogging.h"
#include "telemetry/capture/tests/support/CapturedConsoleLog.h"
#include "telemetry/capture/tests/support/KvlFiles.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"
#include "telemetry/queries/QuerySamplesLogging.h"
#include "telemetry/queries/ScriptNotifications.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"

#include "app/host/TestEnvironment.h"
#include "app/host/tests/RecordedReports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace telemetry::testing {
namespace {

using ::testing::HasSubstr;
using pelisca::testing::RecordedReports;

// One task that begins at 600 and ends at 900 on the same process and thread. The two literals are
// joined into a single JSON text.
const std::string traceEvents = R"({"traceEvents":[{"pid":7,"tid":1,"ts":600,"ph":"B","name":"RunTask"},)"
                                R"({"pid":7,"tid":1,"ts":900,"ph":"E"}]})";

// Binary mode keeps the bytes as they are, without line-end translation. A file that cannot be
// opened gives an empty string.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TelemetryLibrary : public ScriptLibraries {
protected:
    // Opens the file from a script: the number of ids, the first, the metadata field and the new run's record.
    std::vector<std::string> open(const std::string& path)
    {
        // The list of announced runs is emptied first, so entry 1 can only come from this call.
        // The "or {}" turns a missing announcement into nil fields instead of a script error, and
        // "metadata and" does the same for a file without metadata.
        const Outcome outcome = run("Recorded.newRuns = {}\n"
                                    "local ids, metadata = Telemetry.openTelemetryFile('" + path + "')\n"
                                    "local announced = Recorded.newRuns[1] or {}\n"
                                    "return #ids, ids[1] >= 0, metadata and metadata.answer, announced.id == ids[1],"
                                    " type(announced.monitor), announced.standby, announced.type");
        // When the chunk fails, its first result is shown beside the path as the failure text.
        EXPECT_EQ(outcome.status, 0) << path << ": " << (outcome.results.empty() ? "" : outcome.results[0]);
        return outcome.results;
    }
};

TEST_F(TelemetryLibrary, OpenTelemetryFileChoosesTheLoaderByTheEndingWithItsCase)
{
    const std::string kvl = writeFile("metrics.kvl", makeKvl(KvlOptions::emptyMetaHeader()));
    SimpleValueMap metadata;
    // The value is appended to the file on disk before the script opens it, so the "42" expected
    // below has to be read back from the file.
    metadata.set("answer", int32_t(42));
    ASSERT_TRUE(appendFileMetaData(kvl, 0, metadata));
    // The same bytes are written under two names below, so a different outcome can only come from
    // the ending.
    const std::string rdp = fileBytes(BROWSER_FIXTURES "/old-protocol.rdp");
    using Results = std::vector<std::string>;
    EXPECT_EQ(open(kvl), (Results{"1", "true", "42", "true", "userdata", "false", "vintar"}));
    EXPECT_EQ(open(writeFile("capture.rdp", rdp)), (Results{"1", "true", "nil", "true", "userdata", "false", "webkit"}));
    EXPECT_EQ(open(writeFile("events.trace", traceEvents)),
              (Results{"1", "true", "nil", "true", "userdata", "false", "tracing"}));
    const std::string upperCase = writeFile("capture.RDP", rdp);
    // A refused file still yields one id, but a negative one, and no run is announced: every field
    // of the announcement is nil.
    EXPECT_EQ(open(upperCase), (Results{"1", "false", "nil", "false", "nil", "nil", "nil"}));
    // The event about the unreadable file reaches the scripts through the main thread pump, so the
    // pump must be drained before Recorded.events is read.
    drainMainThreadPump();
    // The event belongs to no run; its id -1 shows in the script as the unsigned 32-bit value
    // 4294967295.
    expectResults("local e = Recorded.events[#Recorded.events] return e.run, e.name, e.value",
                  {"4294967295", "unparsableTelemetryData", upperCase});
}

TEST_F(TelemetryLibrary, TheProgressMonitorIsLentForTheAnnouncementOnly)
{
    const std::string kvl = writeFile("lent.kvl", metricsStream());
    // The replaced hook keeps the monitor beyond its call. Within the hook both methods work;
    // afterwards the userdata still exists, but using it raises the "operation ended" error. In
    // the table constructor isCanceled gives one value, so during[2] is the status of pcall. The
    // last call passes a plain table as self and gets a type error.
    expectResults(R"(
        local kept, during
        FeedHandler.notifyNewRun = function(id, monitor)
          kept = monitor
          during = {monitor:isCanceled(), pcall(monitor.reportProgress, monitor, 0.5)}
        end
        Telemetry.openTelemetryFile(')" + kvl + R"(')
        local afterwards = {pcall(kept.isCanceled, kept)}
        return during[1], during[2], afterwards[1], afterwards[2], (select(2, pcall(kept.reportProgress, {}, 1))))",
                  {"false", "true", "false", "optimize.ProgressMonitor used after its operation ended",
                   "bad argument #1 to '?' (optimize.ProgressMonitor expected, got table)"});
}

TEST_F(TelemetryLibrary, AddMetaDataStoresIntegersAndBooleansOnly)
{
    const std::string kvl = writeFile("meta.kvl", makeKvl(KvlOptions::emptyMetaHeader()));
    // Fractions are cut towards zero: 2.9 becomes 2 and -2.9 becomes -2, where rounding down would
    // give -3.
    expectResults("Telemetry.addMetaData('" + kvl + "', 0, {count = 2.9, below = -2.9, flag = true})", {});
    std::ifstream in(kvl, std::ios::binary);
    SimpleValueMap stored;
    // The values are read from the file again in C++, so the check covers what was written and not
    // what the script passed.
    ASSERT_TRUE(readFileMetaData(in, stored));
    EXPECT_EQ(stored.getInt("count", 0), 2);
    EXPECT_EQ(stored.getInt("below", 0), -2);
    EXPECT_TRUE(stored.getBool("flag", false));
    EXPECT_THAT(errorOf("Telemetry.addMetaData('" + kvl + "', 0, {name = 'text'})"),
                HasSubstr("getSimpleValueMap can only handle int or bool values"));
    // The table {7} has an acceptable value but the integer key 1, so it is the key that is
    // refused.
    EXPECT_THAT(errorOf("Telemetry.addMetaData('" + kvl + "', 0, {7})"),
                HasSubstr("getSimpleValueMap can only handle string keys"));
}

TEST_F(TelemetryLibrary, NumberOfRunsCountsClosedRuns)
{
    // Runs left by earlier tests may still count, so the later numbers are compared with this one
    // and not with fixed values.
    const Outcome before = run("return Telemetry.numberOfRuns()");
    ASSERT_EQ(before.status, 0);
    const uint32_t kept = addRun([](TelemetryDataBaseBuilder&, TelemetryDataBase&) {});
    closeRun(addRun([](TelemetryDataBaseBuilder&, TelemetryDataBase&) {}));
    // Two runs were added and one of them closed, yet the count rises by 2.
    expectResults("return Telemetry.numberOfRuns()", {std::to_string(std::stoi(before.results[0]) + 2)});
    // A new run's id equals the number of runs before it: with 3 runs beforehand, kept is 3 and
    // the count afterwards is 5.
    EXPECT_EQ(kept, uint32_t(std::stoi(before.results[0])));
}

TEST_F(TelemetryLibrary, LimitsTakeNumbersAsUnsigned64BitAndSwitchesTheirValues)
{
    // Script numbers are doubles, so the edges matter: negative and not-a-number become 0, and
    // 2^70 is held at the largest 64-bit value. 2.9e9 does not fit a signed 32-bit integer, nor
    // 2^63 + 2^62 a signed 64-bit one, and both must arrive unchanged.
    for (const auto& [number, bytes] : {std::pair{"-5", uint64_t(0)}, {"0/0", 0}, {"2^70", UINT64_MAX},
                                        {"2.9e9", 2900000000}, {"2^63 + 2^62", 13835058055282163712u}}) {
        expectResults(std::string("Telemetry.setDataLimit(") + number + ") Telemetry.setMemoryLimit(" + number + ")", {});
        EXPECT_EQ(getDataLimit(), bytes) << number;
        EXPECT_EQ(getMemoryLimit(), bytes) << number;
    }
    // The limits live outside the fixture, so the defaults are put back for the tests that follow.
    setDataLimit(defaultDataLimit);
    setMemoryLimit(defaultMemoryLimit);

    // The number 1 is not accepted in place of true, although Lua itself would treat it as true in
    // a condition.
    EXPECT_THAT(errorOf("Telemetry.startIn3DStandbyMode(1)"), HasSubstr("boolean expected, got number"));
    expectResults("Telemetry.startIn3DStandbyMode(true) Telemetry.enableTelemetryLogging()"
                  " Telemetry.enableQuerySamplesLogging()", {});
    EXPECT_TRUE(getStartInThreeDStandby());
    EXPECT_TRUE(isTelemetryLoggingEnabled());
    EXPECT_TRUE(isQuerySamplesLoggingEnabled());
    // Switching off again is both the second half of the check and the cleanup, since these
    // switches outlast the fixture too.
    expectResults("Telemetry.startIn3DStandbyMode(false) Telemetry.disableTelemetryLogging()"
                  " Telemetry.disableQuerySamplesLogging()", {});
    EXPECT_FALSE(getStartInThreeDStandby());
    EXPECT_FALSE(isTelemetryLoggingEnabled());
    EXPECT_FALSE(isQuerySamplesLoggingEnabled());

    ::testing::internal::CaptureStdout();
    // select('#', ...) counts the values a call returns, so a sum of 0 means that none of the four
    // returns anything, not even nil. It also shows that each call comes back to the script.
    expectResults("return select('#', Telemetry.triggerExceptionTest(1)) + select('#', Telemetry.crash1())"
                  " + select('#', Telemetry.crash2()) + select('#', Telemetry.dumpLuaMallocs())", {"0"});
    // The whole captured output is compared, so the other three calls must print nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "To use Dump Lua Mallocs, you must #define ENABLE_DUMP_ALLOCATION_INFO.\n");
}

TEST_F(TelemetryLibrary, StartsAndStopsTheListener)
{
    // 70000 is above 65535, the highest port number.
    EXPECT_THAT(errorOf("Telemetry.startListening(70000, false)"), HasSubstr("port out of range"));
    // Port 0 lets the system choose a free port, so the test does not depend on a particular one
    // being unused.
    expectResults("Telemetry.startListening(0, false)", {});
    // The wait comes before the script asks for the port, so both sides are compared once the
    // listener has settled. After the stop the same wait gives 0, where the script gets nil.
    const uint16_t port = waitForTelemetryListener();
    EXPECT_NE(port, 0);
    expectResults("return Telemetry.listeningPort()", {std::to_string(port)});
    expectResults("Telemetry.stopListening()", {});
    EXPECT_EQ(waitForTelemetryListener(), 0);
    expectResults("return Telemetry.listeningPort()", {"nil"});
}

TEST_F(TelemetryLibrary, AFailingNotificationIsLoggedAndThePumpGoesOn)
{
    const uint32_t id = addRun([](TelemetryDataBaseBuilder&, TelemetryDataBase&) {});
    const CapturedConsoleLog log;
    const RecordedReports reports;
    // Without the hook, handling the new run fails inside the scripts. The log and the reports are
    // set up beforehand to see where the failure goes.
    expectResults("FeedHandler.notifyNewRun = nil", {});
    postNewRun(int32_t(id));
    postTelemetryEvent(-1, "memoryLimitReached_OpenRefused");
    postTelemetryEvent(int32_t(id), "socketNotAvailable", int32_t(7934));
    // The failing notification was posted first, so the two events after it prove that the pump
    // continued, and in posting order.
    drainMainThreadPump();
    expectResults("local a, b = Recorded.events[1], Recorded.events[2]\n"
                  "return #Recorded.events, a.run, a.name, b.run, b.name, b.value",
                  {"2", "4294967295", "memoryLimitReached_OpenRefused", idText(id), "socketNotAvailable", "7934"});
    EXPECT_THAT(log.text(), HasSubstr("FeedHandler.notifyNewRun: attempt to call a nil value\r\n"));
    // A script error in a notification goes to the console log alone; no report is raised for it.
    EXPECT_TRUE(reports.texts.empty());
}

TEST_F(TelemetryLibrary, PostedErrorsAreReportedLocalisedAndTheSeriousOneOncePerRun)
{
    const RecordedReports reports;
    // The text carries a key before the equals sign and its default wording after it; the report
    // shows the wording alone.
    postErrorText(-1, "$$$/tavrel/app/Save/Failed=The file could not be saved.");
    postSeriousError(-1);
    postSeriousError(-1);
    drainMainThreadPump();
    // This guards the access to the first text. The exact count follows later, so a wrong first
    // text is reported even when the number of reports is wrong as well.
    ASSERT_GE(reports.texts.size(), 1u);
    EXPECT_EQ(reports.texts[0], u"The file could not be saved.");
    ASSERT_EQ(reports.texts.size(), 2u) << "the serious error once";
    EXPECT_EQ(reports.texts[1], pelisca::testing::seriousReport);
}

TEST_F(TelemetryLibrary, TestExceptionsReachTheScriptsInTheUnitTestEnvironmentOnly)
{
    // The hook is a plain global function that the test supplies itself; it collects the texts it
    // is given.
    expectResults("Recorded.exceptions = {}\n"
                  "function Unittests_handleException(text) table.insert(Recorded.exceptions, text) end", {});
    postTestException("outside");
    // Each exception is drained under its own setting. Without this drain, "outside" could still
    // be waiting when the environment is switched on, and the test would no longer tell the two
    // apart.
    drainMainThreadPump();
    pelisca::setUnitTestEnvironment(true);
    postTestException("inside");
    drainMainThreadPump();
    // Switched off again, because the setting is not part of the fixture.
    pelisca::setUnitTestEnvironment(false);
    expectResults("return #Recorded.exceptions, Recorded.exceptions[1]", {"1", "inside"});
}

TEST_F(TelemetryLibrary, ClientConfigurationIsTheTextTheHookReturns)
{
    const CapturedConsoleLog log;
    // No hook is defined yet: the answer is an empty text, and the failed call is logged.
    EXPECT_EQ(requestClientConfigFromScript(), "");
    expectResults("function Optimize_notifyClientConfigRequest() return 'SamplerEnabled = true' end", {});
    EXPECT_EQ(requestClientConfigFromScript(), "SamplerEnabled = true");
    // A table cannot serve as configuration text, so the answer is empty again, but with a log
    // line of its own.
    expectResults("function Optimize_notifyClientConfigRequest() return {} end", {});
    EXPECT_EQ(requestClientConfigFromScript(), "");
    EXPECT_THAT(log.text(), HasSubstr("Optimize_notifyClientConfigRequest: attempt to call a nil value\r\n"));
    EXPECT_THAT(log.text(), HasSubstr("Optimize_notifyClientConfigRequest: the result is not a string\r\n"));
    // The successful call and both failing ones must leave nothing on the shared Lua stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(TelemetryLibrary, NotificationsAreDroppedOnceTheModuleIsClosed)
{
    closeTelemetryModule();
    // Sent while the module is closed, this is dropped and not kept for later: after reopening,
    // the list holds activityChange alone.
    notifyScriptTelemetryListeners(-1, "statusChange", {});
    EXPECT_EQ(requestClientConfigFromScript(), "");
    openTelemetryModule(L);
    notifyScriptTelemetryListeners(-1, "activityChange", {});
    expectResults("return #Recorded.events, Recorded.events[1].name", {"1", "activityChange"});
}

}
}
