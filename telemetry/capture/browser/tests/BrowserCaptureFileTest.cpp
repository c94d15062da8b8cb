// Browser capture files (".rdp"): records fed to the message targets, frames, samples and heap values, and broken files.
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/browser/SessionNameRecord.h"
#include "telemetry/capture/browser/tests/support/BrowserFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace telemetry::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string oldProtocolCapture = std::string(PROFILER_FIXTURES) + "/old-protocol.rdp";

// `fields` is raw JSON, the members of the record without the outer braces. The caller writes the
// quotes and the commas between members, so a test can pass whatever odd value it needs.
std::string record(const std::string& fields)
{
    return "{\"method\":\"Timeline.eventRecorded\",\"params\":{\"record\":{" + fields + "}}}";
}

// The time base of the captures written here, in milliseconds.
const std::string base = "\"startTime\":1300000000000";

// Tests here write messages into a capture, open it and look for text in the run's dump. Dump
// times are microseconds from the first timed record: a record 5 ms after `base` shows as t=5000.
class BrowserCaptureFile : public BrowserFixture {
protected:
    // The dump of the one run loaded from a capture of these messages.
    std::string load(const std::vector<std::string>& messages)
    {
        const std::vector<int32_t> runs = openRdp(writeFile("capture.rdp", rdpBytes(messages)));
        // EXPECT rather than ASSERT, which returns without a value and does not compile in a
        // function returning a string. The size test on the next line then keeps runs[0] from
        // being read on an empty list.
        EXPECT_EQ(runs.size(), 1u);
        return runs.size() == 1 ? dumpOf(runs[0]) : std::string();
    }
};

// The sample rows come from self times: `tick` on top of the stack gives three rows, and `draw`,
// called by it, two more. Their time column goes up by one a row, 16699 to 16703, not by the 1000
// of a millisecond.
TEST_F(BrowserCaptureFile, OldProtocolCaptureOpensIntoSpansMarkersFramesSamplesAndHeapValues)
{
    const std::vector<int32_t> runs = openRdp(oldProtocolCapture);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(host.announced, runs);
    EXPECT_THAT(host.titles, ElementsAre(u"Opening old-protocol.rdp"));
    const std::string text = dumpOf(runs[0]);

    EXPECT_THAT(text, HasSubstr("Start times for .qvx.frame\n0, 0, 16699, \n"));
    // Children are nested by time: the click, 3000 to 4000, and the marker at 5000 both lie within
    // the call, which runs from 2000 to 10500.
    EXPECT_THAT(text, HasSubstr("{n=\".zq.FunctionCall\",t=2000,ty=\"SP\",dur=8500,ch={\n"
                                "\t{n=\".zq.event.click\",t=3000,ty=\"SP\",dur=1000},\n"
                                "\t{n=\".player.TimerInstall\",t=5000,ty=\"N\"},\n"));
    EXPECT_THAT(text, HasSubstr("{n=\".rend.Layout\",t=20000,ty=\"SP\",dur=5000}"));
    EXPECT_THAT(text, HasSubstr("{n=\".gc\",t=26000,ty=\"N\"}"));
    // Heap sizes in KB, only when they change by a whole KB.
    EXPECT_THAT(text, HasSubstr("{n=\".mem.total\",t=0,ty=\"I\",v=2048},\n{n=\".mem.used\",t=0,ty=\"I\",v=2048}"));
    // The used heap grew by 1024 KB, and the new value is stamped with the start of the frame at
    // 16699.
    EXPECT_THAT(text, HasSubstr("{n=\".mem.used\",t=16699,ty=\"I\",v=3072}"));
    EXPECT_THAT(text, Not(HasSubstr("v=3073")));
    // One sample per whole millisecond of self time; "(program)" adds neither samples nor a frame.
    EXPECT_THAT(text, HasSubstr("----- Samples ------\n"
                                "16699, JS*,,0,,(root), JS*,http://127.0.0.1/a.js,12,Game,tick\n"
                                "16700, JS*,,0,,(root), JS*,http://127.0.0.1/a.js,12,Game,tick\n"
                                "16701, JS*,,0,,(root), JS*,http://127.0.0.1/a.js,12,Game,tick\n"
                                "16702, JS*,,0,,(root), JS*,http://127.0.0.1/a.js,12,Game,tick, "
                                "JS*,http://127.0.0.1/a.js,40,,draw\n"
                                "16703, JS*,,0,,(root), JS*,http://127.0.0.1/a.js,12,Game,tick, "
                                "JS*,http://127.0.0.1/a.js,40,,draw\n\n"));
    // Title and address hold quotes and a backslash, so they also check that the JSON escapes of
    // the name record are undone before the strings are stored.
    readRun(runs[0], [](TelemetryDataBase& database) {
        EXPECT_TRUE(database.runKind.isBrowserRun);
        EXPECT_STREQ(database.strings.getString(database.movieDisplayNameId), "Old \"protocol\" page \\ demo");
        EXPECT_STREQ(database.strings.getString(database.movieNameId), "http://127.0.0.1/game.html?a=\"b\"");
    });
    RunGuard guard(static_cast<uint32_t>(runs[0]), false);
    // A run loaded from a file keeps the path it was opened with and marks the file as the user's,
    // unlike a live run, which writes a capture of its own.
    EXPECT_EQ(guard.run()->fileState(), Run::userFile);
    EXPECT_EQ(guard.run()->path(), oldProtocolCapture);
    EXPECT_EQ(guard.run()->builder, nullptr);
}

// The starts are multiples of 1/60 s cut to whole microseconds: 2 x 16666.67 gives 33333, where
// adding 16666 twice would give 33332. Four start times bound three frames.
TEST_F(BrowserCaptureFile, HeaderOnlyCaptureGetsThreeFramesAtSixtyPerSecond)
{
    const std::vector<int32_t> runs = openRdp(writeFile("empty.rdp", std::string(rdpHeader)));
    ASSERT_EQ(runs.size(), 1u);
    readRun(runs[0], [](TelemetryDataBase& database) {
        EXPECT_THAT(*database.getFrameStartTimes(), ElementsAre(0, 16666, 33333, 50000));
    });
}

// A start time before the last accepted one, or absurdly far ahead, is replaced by the last
// accepted one: Zero, Earlier and Absurd all land on A's 5000. Absurd must not move the clock
// either, or EndsEarly could not appear at its own 7000. An end before the start gives a duration
// of 0, not a wrapped unsigned value.
TEST_F(BrowserCaptureFile, RecordTimesNeverGoBackNorBeyondAHundredYears)
{
    const std::string text = load({
        record(base + ",\"type\":\"TimerFire\""),
        record("\"startTime\":1300000000005,\"type\":\"A\""),
        record("\"startTime\":0,\"type\":\"Zero\""),
        record("\"startTime\":1299999999000,\"type\":\"Earlier\""),
        record("\"startTime\":9.9e15,\"type\":\"Absurd\""),
        record("\"startTime\":1300000000007,\"endTime\":1300000000006,\"type\":\"EndsEarly\""),
    });
    EXPECT_THAT(text, HasSubstr("{n=\".player.A\",t=5000,ty=\"N\"},\n"
                                "{n=\".player.Zero\",t=5000,ty=\"N\"},\n"
                                "{n=\".player.Earlier\",t=5000,ty=\"N\"},\n"
                                "{n=\".player.Absurd\",t=5000,ty=\"N\"},\n"
                                "{n=\".player.EndsEarly\",t=7000,ty=\"SP\",dur=0}"));
}

// Self times are cut to whole milliseconds: 0.9 gives no sample, 1 gives one, and the root's 0
// gives none. A node without a line number is shown with -1. The id 7345 is the one the live
// client puts on its Profiler.getProfile requests.
TEST_F(BrowserCaptureFile, ProfileNodesAddOneSamplePerWholeMillisecond)
{
    const std::string text = load({
        record(base + ",\"type\":\"TimerFire\""),
        "{\"result\":{\"profile\":{\"head\":{\"functionName\":\"(root)\",\"url\":\"\",\"lineNumber\":0,\"selfTime\":0,"
        "\"children\":[{\"functionName\":\"a.b.c\",\"url\":\"x.js\",\"lineNumber\":1,\"selfTime\":0.9,\"children\":[]},"
        "{\"functionName\":\"noLine\",\"url\":\"x.js\",\"selfTime\":1,\"children\":[]}]}}},\"id\":7345}",
    });
    // A sample row splits a function name at its last dot, so a sample of a.b.c would read
    // "a.b,c".
    EXPECT_THAT(text, Not(HasSubstr("a.b,c")));
    EXPECT_THAT(text, HasSubstr("----- Samples ------\n1, JS*,,0,,(root), JS*,x.js,-1,,noLine\n\n"));
}

TEST_F(BrowserCaptureFile, ValueRecordWithChildrenIgnoresThemAndEventsAreNamedByTheirType)
{
    ::testing::internal::CaptureStdout();
    // The warning is printed while the file loads, so the capture of stdout has to begin before
    // this call.
    const std::string text = load({
        record(base + ",\"type\":\"TimerFire\",\"children\":[{" + base + ",\"type\":\"Child\"}]"),
        record("\"startTime\":1300000000001,\"endTime\":1300000000002,\"type\":\"EventDispatch\","
               "\"data\":{\"type\":\"keydown\"}"),
    });
    EXPECT_THAT(::testing::internal::GetCapturedStdout(),
                HasSubstr("TimerFire: children.size() != 0 for RDP value metric\n"));
    EXPECT_THAT(text, Not(HasSubstr("Child")));
    // The name comes from the record's data, not from "EventDispatch"; 1 ms to 2 ms after the base
    // gives t=1000 and dur=1000.
    EXPECT_THAT(text, HasSubstr("{n=\".zq.event.keydown\",t=1000,ty=\"SP\",dur=1000}"));
}

TEST_F(BrowserCaptureFile, MessageAfterAJsonErrorIsParsedAfresh)
{
    ::testing::internal::CaptureStderr();
    // Far past the limit of 512 levels, so the nesting check stops the parse long before the text
    // runs out.
    const std::string deep(10000, '[');
    const std::string text = load({
        record(base + ",\"type\":\"TimerFire\""),
        "{\"method\":\"Timeline.eventRecorded\",\"params\":{\"record\":{\"startTime\":1300000000001,\"type\":]}}",
        record("\"startTime\":1300000000002,\"type\":\"AfterSyntaxError\""),
        "{\"a\":" + deep,
        record("\"startTime\":1300000000003,\"type\":\"AfterDeepNesting\""),
    });
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(errors, HasSubstr("yajl_status_error: "));
    EXPECT_THAT(errors, HasSubstr("nested deeper than 512 levels"));
    // Both records follow a broken message directly. They appear at their own times, so neither
    // the half-read object nor the open brackets leak into the next parse.
    EXPECT_THAT(text, HasSubstr("{n=\".player.AfterSyntaxError\",t=2000,ty=\"N\"}"));
    EXPECT_THAT(text, HasSubstr("{n=\".player.AfterDeepNesting\",t=3000,ty=\"N\"}"));
}

// The titles cover what JSON must escape: quotes, a backslash, and control characters with a short
// escape (tab, newline) and without one (0x01).
TEST_F(BrowserCaptureFile, TitlesAndUrlsOfTheNameRecordReadBackUnchanged)
{
    for (const std::string title : {"plain", "a \"quoted\" title", "back\\slash", "tab\tnew\nline\x01"}) {
        // The name record goes second, after a first timeline record, as it does in the capture a
        // live client writes.
        const std::vector<int32_t> runs
            = openRdp(writeFile("named.rdp", rdpBytes({record(base + ",\"type\":\"TimerFire\""),
                                                       sessionNameRecord(title, "http://x/?q=\"" + title + "\"")})));
        ASSERT_EQ(runs.size(), 1u);
        readRun(runs[0], [&](TelemetryDataBase& database) {
            // The right side is a std::string, so this compares the text and not the addresses of
            // two character arrays.
            EXPECT_EQ(database.strings.getString(database.movieDisplayNameId), title);
            EXPECT_EQ(database.strings.getString(database.movieNameId), "http://x/?q=\"" + title + "\"");
        });
    }
}

// Three of the bad captures begin with a valid record, so the load has already fed a run when it
// meets the damage and must discard that run, not keep what it has read.
TEST_F(BrowserCaptureFile, BrokenCapturesEndTheLoadAsUnparsableAndLeaveNoRun)
{
    const std::string good = rdpBytes({record(base + ",\"type\":\"TimerFire\"")});
    std::string overLimit = rdpBytes({});
    const auto header = rdpRecordHeader(maxBrowserMessageSize + 1);
    overLimit.append(header.begin(), header.end());
    // The body has the full announced length, which leaves the size limit as the one reason to
    // refuse this record.
    overLimit += std::string(maxBrowserMessageSize + 1, ' ');
    // Zero bytes are added as std::string(n, '\0') because a plain literal would be cut at its
    // first zero when appended.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"wrong file header", "RDP 2\n"},
        {"wrong record marker", good + "\x0b" + std::string(4, '\0')},
        {"record header cut short", good + "\x0a\x01"},
        {"message shorter than its length", good + "\x0a\x10" + std::string(3, '\0') + "{}"},
        {"length over the limit", overLimit},
    };
    for (const auto& c : cases) {
        // Each case writes the same file name and so expects the same event text; without this
        // reset, the event of an earlier case would satisfy the check of a later one.
        pump.handlers->calls.clear();
        host.announced.clear();
        const std::filesystem::path file = writeFile("broken.rdp", c.bytes);
        const std::vector<int32_t> runs = openRdp(file);
        EXPECT_TRUE(runs.empty()) << c.what;
        EXPECT_TRUE(host.announced.empty()) << c.what;
        EXPECT_TRUE(sawEvent("event -1 unparsableTelemetryData '" + file.string() + "'")) << c.what << ": names the file";
    }
    // The list can hold slots whose run is closed, so its size says nothing about open runs; each
    // index is looked up and must give null.
    RunListGuard list(false);
    for (uint32_t run = 0; run < list.list().size(); ++run) {
        EXPECT_EQ(list.list().getRun(run, false), nullptr) << "run " << run << " stays open";
    }
}

// The message is filled to exactly the limit, the same one the live client sets on its endpoint;
// one byte more is refused above. The record after it has t=0 because the padding message carries
// no time, and it shows that reading goes on at the right byte.
TEST_F(BrowserCaptureFile, RecordOfTheLargestMessageTheClientAcceptsIsRead)
{
    const std::string prefix = "{\"method\":\"Padding\",\"pad\":\"";
    const std::string suffix = "\"}";
    const std::string largest = prefix + std::string(maxBrowserMessageSize - prefix.size() - suffix.size(), 'x') + suffix;
    const std::vector<int32_t> runs = openRdp(
        writeFile("large.rdp", rdpBytes({largest, record(base + ",\"type\":\"AfterLargest\"")})));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_THAT(dumpOf(runs[0]), HasSubstr("{n=\".player.AfterLargest\",t=0,ty=\"N\"}"));
}

// Three ways to stop a load, told apart by the result: a cancel gives -1, a limit already exceeded
// gives an empty list, and a limit reached during the load keeps and announces the run with what
// it had read so far.
TEST_F(BrowserCaptureFile, CancelClosesTheRunAndMemoryLimitRefusesOrStopsTheLoad)
{
    host.cancel = true;
    EXPECT_THAT(openRdp(oldProtocolCapture), ElementsAre(-1));
    EXPECT_TRUE(host.announced.empty());
    host.cancel = false;

    setMemoryLimit(1);
    EXPECT_TRUE(openRdp(oldProtocolCapture).empty());
    EXPECT_TRUE(sawEvent("event -1 memoryLimitReached_OpenRefused none"));
    setMemoryLimit(defaultMemoryLimit);

    // Lowering the limit from the progress report lets the open itself pass, so the limit is first
    // met in the middle of the load.
    host.onReport = [](double) { setMemoryLimit(1); };
    const std::vector<int32_t> runs = openRdp(oldProtocolCapture);
    // Restored before the ASSERT below, which may leave the test early and would carry the tiny
    // limit into later tests.
    setMemoryLimit(defaultMemoryLimit);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_THAT(host.announced, ElementsAre(runs[0]));
    EXPECT_TRUE(sawEvent("event " + std::to_string(runs[0]) + " memoryLimitReached_LoadingStopped none"));
    EXPECT_THAT(dumpOf(runs[0]), Not(HasSubstr(".zq.FunctionCall")));
}

}
}
