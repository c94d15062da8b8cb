// Trace files (".trace"): one run per thread from the "traceEvents" array.
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/browser/JsonParserCallbacks.h"
#include "telemetry/capture/browser/JsonStreamParser.h"
#include "telemetry/capture/browser/MyContext.h"
#include "telemetry/capture/browser/TraceParserCallbacks.h"
#include "telemetry/capture/browser/TracingLoader.h"
#include "telemetry/capture/tests/support/RecordingProgressMonitor.h"
#include "telemetry/capture/browser/tests/support/BrowserFixture.h"
#include "telemetry/database/TelemetryExceptions.h"

#include "platform/signals/TerminationSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <string>
#include <utility>

namespace telemetry::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Feeds small JSON traces through the fixture and checks the runs they leave behind, mostly
// through the text dump of each run. A load gives one entry per thread, where -1 marks a thread
// whose run was closed and any other value is the index to open the run with. Some tests drive the
// provider, the parser or the loader directly, to reach failures, the memory limit and lengths
// that a file on disk would not show.
class TraceFile : public BrowserFixture {
protected:
    // The events are joined by commas with none after the last, since the closing bracket follows
    // directly. The nested metadata after the array makes the parser go through values that are no
    // events.
    std::vector<int32_t> load(const std::string& events)
    {
        return openTrace(writeFile("events.trace", "{\"traceEvents\":[" + events + "],\"metadata\":{\"a\":[1,{}]}}"));
    }
};

TEST_F(TraceFile, EachThreadBecomesARunAndAThreadWithoutSpansIsClosed)
{
    const std::vector<int32_t> runs = load(R"(
        {"pid":7,"tid":2,"ts":1000,"ph":"B","cat":"toplevel","name":"Outer","args":{}},
        {"pid":7,"tid":1,"ts":500,"ph":"M","name":"thread_name","args":{"name":"CrBrowserMain"}},
        {"pid":7,"tid":1,"ts":600,"ph":"B","cat":"toplevel","name":"RunTask"},
        {"pid":7,"tid":2,"ts":1500,"ph":"X","dur":20,"cat":"v8","name":"Compile","id":"0x1","args":{"name":"a.js"}},
        {"pid":7,"tid":1,"ts":900,"ph":"E"},
        {"pid":7,"tid":2,"ts":3000,"ph":"E","cat":"toplevel","name":"Outer"},
        {"pid":3,"tid":9,"ts":10,"ph":"M","name":"thread_name","args":{"name":"Idle"}},
        {"pid":3,"tid":9,"ts":20,"ph":"X","cat":"c","name":"OnlyComplete"}
    )");
    // Ordered by pid, then tid: (3,9) has no span begin and is closed.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], -1);
    EXPECT_THAT(host.announced, ElementsAre(runs[1], runs[2]));

    const std::string main = dumpOf(runs[1]);
    // The label joins the pid and the thread's name. The run's times count from RunTask at 600,
    // not from the name event at 500, and the span lasts 900 - 600 = 300.
    EXPECT_THAT(main, HasSubstr("{n=\".qvx.name\",t=0,ty=\"S\",v=\"7:CrBrowserMain\"}"));
    EXPECT_THAT(main, HasSubstr("{n=\"RunTask\",t=0,ty=\"SP\",dur=300}")) << "a metadata event sets no time base";
    const std::string worker = dumpOf(runs[2]);
    // Times count from 1000, so Compile at 1500 lands at 500 and Outer lasts 3000 - 1000 = 2000.
    // The marker's name joins category, phase, name, id and the name in args with dots; its dur of
    // 20 does not appear.
    EXPECT_THAT(worker, HasSubstr("{n=\"Outer\",t=0,ty=\"SP\",dur=2000,ch={\n"
                                  "\t{n=\"v8.X.Compile.0x1.a.js\",t=500,ty=\"N\"},\n"));
    for (const int32_t run : {runs[1], runs[2]})
        readRun(run, [](TelemetryDataBase& database) {
            EXPECT_TRUE(database.runKind.isTraceRun);
            // The frames are a fixed grid of sixtieths of a second in microseconds, the same for
            // both runs although one span lasts 300 and the other 2000.
            EXPECT_THAT(*database.getFrameStartTimes(), ElementsAre(0, 16666, 33333, 50000));
        });
}

TEST_F(TraceFile, ThreadLabelWritesThePidWithSixSignificantDigits)
{
    const std::vector<int32_t> runs = load(R"(
        {"pid":1234567,"tid":1,"ts":1,"ph":"M","name":"thread_name","args":{"name":"Main"}},
        {"pid":1234567,"tid":1,"ts":2,"ph":"B","name":"Work"}
    )");
    ASSERT_EQ(runs.size(), 1u);
    readRun(runs[0], [](TelemetryDataBase& database) {
        // Seven digits are more than the six that are kept, so the pid turns to exponent form; a
        // small one such as 7 is written as it is.
        EXPECT_STREQ(database.strings.getString(database.movieNameId), "1.23457e+06:Main");
    });
}

TEST_F(TraceFile, RealTracesWithIntegerIdsId2ObjectsEarlyEventsAndUnmatchedEndsLoad)
{
    // The end at 5000 closes nothing, yet it sets the time base, so Task at 5100 starts at 100.
    // Older, at 4000, would lie before the base and is expected at 100, the time already reached.
    // Async at 5200 lands at 200.
    const std::vector<int32_t> runs = load(R"(
        {"pid":1,"tid":1,"ts":5000,"ph":"E","name":"BeganBeforeTheTrace"},
        {"pid":1,"tid":1,"ts":5100,"ph":"B","name":"Task"},
        {"pid":1,"tid":1,"ts":4000,"ph":"n","cat":"c","name":"Older","id":42},
        {"pid":1,"tid":1,"ts":5200,"ph":"b","cat":"c","name":"Async","id2":{"local":"0x7"},"args":{"data":[{"name":"x"}]}},
        {"pid":1,"tid":1,"ts":5300,"ph":"E"}
    )");
    ASSERT_EQ(runs.size(), 1u);
    const std::string text = dumpOf(runs[0]);
    // The integer id appears as its digits and the id2 object through its local value. Both names
    // end in a dot because no name stands directly in args; the one nested under data is not
    // taken.
    EXPECT_THAT(text, HasSubstr("{n=\"Task\",t=100,ty=\"SP\",dur=200,ch={\n"
                                "\t{n=\"c.n.Older.42.\",t=100,ty=\"N\"},\n"
                                "\t{n=\"c.b.Async.0x7.\",t=200,ty=\"N\"},\n"));
    EXPECT_THAT(text, Not(HasSubstr("BeganBeforeTheTrace")));
}

TEST_F(TraceFile, TraceCutShortKeepsTheEventsBeforeTheError)
{
    ::testing::internal::CaptureStderr();
    // The bracket stands where the value of ts should be, so the parser fails inside the third
    // event, after the first two have made a complete span.
    const std::vector<int32_t> runs = openTrace(writeFile("cut.trace",
        R"({"traceEvents":[{"pid":1,"tid":1,"ts":1,"ph":"B","name":"Kept"},{"pid":1,"tid":1,"ts":2,"ph":"E"},{"pid":1,"tid":1,"ts":)"
        "]"));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("yajl_status_error: "));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_THAT(dumpOf(runs[0]), HasSubstr("{n=\"Kept\",t=0,ty=\"SP\",dur=1}"));
    EXPECT_NE(unreadEnd, "") << "the end that was not loaded is told";
}

// A trace that yields no run is told by its name, as every file that does not load is; one whose JSON breaks or ends
// unfinished keeps the runs of the events before and says why its end was not loaded. A whole trace tells nothing.
TEST_F(TraceFile, ATraceThatYieldsNoRunIsToldByNameAndOneReadInPartSaysSo)
{
    const std::string spans = R"({"pid":1,"tid":1,"ts":1,"ph":"B","name":"Kept"},{"pid":1,"tid":1,"ts":20000,"ph":"E"})";
    // A complete event alone begins no span, so its thread's run is closed. That is why the cases
    // with only this marker expect no runs, even though an event was read.
    const std::string marker = R"({"pid":1,"tid":1,"ts":5,"ph":"X","name":"One"})";
    // The two reports exclude each other: a file without runs is told by an event with its name,
    // and a file that kept runs tells only of its unread end. "cut after one event" is the first
    // kind and "cut after spans" the second.
    const struct {
        const char* what;
        std::string text;
        std::size_t runs;
        bool endUnread;
    } cases[] = {
        {"not JSON", "this is no trace", 0, false},
        {"empty", "", 0, false},
        {"no events", R"({"traceEvents": []})", 0, false},
        {"not an object", "[1, 2]", 0, false},
        {"JSON broken after one event", R"({"traceEvents":[)" + marker + ", ]}", 0, false},
        {"cut after one event", R"({"traceEvents":[)" + marker + ",", 0, false},
        {"broken after spans", R"({"traceEvents":[)" + spans + ",}]}", 1, true},
        {"cut after spans", R"({"traceEvents":[)" + spans + R"(,{"pid":1,"tid":1,"ts":)", 1, true},
        {"whole", R"({"traceEvents":[)" + spans + "]}\n", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes the same file name, so a report left from an earlier case would pass
        // for this one's.
        pump.handlers->calls.clear();
        const std::filesystem::path file = writeFile("told.trace", c.text);
        ::testing::internal::CaptureStderr();
        const std::vector<int32_t> runs = openTrace(file);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        // Closed threads stay in the list as -1, so its size alone would count them as loaded.
        EXPECT_EQ(std::size_t(std::count_if(runs.begin(), runs.end(), [](int32_t run) { return run != -1; })), c.runs);
        EXPECT_EQ(sawEvent("event -1 unparsableTelemetryData '" + file.string() + "'"), c.runs == 0);
        EXPECT_EQ(unreadEnd.empty(), !c.endUnread) << unreadEnd;
        EXPECT_EQ(errors.find("traceFileIncomplete: " + file.string() + ": ") != std::string::npos, c.endUnread)
            << errors;
        // Closes this case's runs before the next case loads its own.
        RunListGuard(true).list().closeAllRuns();
    }
}

// A text that fails inside an event leaves that event's targets on the stack; the next text is read from a fresh
// one, by the generic callbacks and by a trace file's alike.
TEST_F(TraceFile, ATextAfterOneThatFailedInsideAnEventReachesFreshTargets)
{
    for (const yajl_callbacks* callbacks : {&JsonParserCallbacks(), &TraceParserCallbacks()}) {
        // Lives outside the block so that the run is dumped only after the parser, the context and
        // the provider are gone. Those three are declared in the order in which each uses the one
        // before, and so are destroyed in the reverse order.
        std::vector<int32_t> runs;
        {
            RunProvider provider;
            MyContext context(nullptr, &provider, nullptr);
            JsonStreamParser parser(context, *callbacks);
            const auto feed = [&parser](const std::string& text) {
                return parser.feed(reinterpret_cast<const unsigned char*>(text.data()), text.size());
            };
            ::testing::internal::CaptureStderr();
            // The name in args has no value, so the text fails with the array, the event and its
            // args still open.
            EXPECT_FALSE(feed(R"({"traceEvents":[{"pid":1,"tid":1,"ts":1,"ph":"B","args":{"name":])"));
            EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("yajl_status_error: "));
            // A whole new text for the same thread. The provider carries over, so there is one
            // run, and the unfinished event adds no span to it: After starts at 0 and lasts 4 - 1
            // = 3.
            EXPECT_TRUE(feed(R"({"traceEvents":[{"pid":1,"tid":1,"ts":1,"ph":"B","name":"After","args":{"a":[{}]}},)"
                             R"({"pid":1,"tid":1,"ts":4,"ph":"E"}]})"));
            runs = provider.runIndices();
        }
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_THAT(dumpOf(runs[0]), HasSubstr("{n=\"After\",t=0,ty=\"SP\",dur=3}"));
    }
}

// Marker texts are built once per file but named in each thread's own run; the file spans many read pieces.
TEST_F(TraceFile, ThreadsSharingMarkerTextsEachNameThemInTheirOwnRunAcrossManyPieces)
{
    std::string events;
    size_t markersPerThread = 0;
    // Each thread needs a span begin, or its run would be closed and its markers lost with it.
    for (int thread = 1; thread <= 2; ++thread)
        events += "{\"pid\":1,\"tid\":" + std::to_string(thread) + ",\"ts\":0,\"ph\":\"B\",\"name\":\"Span\"},";
    // The size is tested only between rounds, and a round adds one marker to each thread, so both
    // end with the same count.
    for (int event = 0; events.size() < 200000; ++event, ++markersPerThread)
        for (int thread = 1; thread <= 2; ++thread)
            events += "{\"pid\":1,\"tid\":" + std::to_string(thread) + ",\"ts\":" + std::to_string(event + 1)
                      + ",\"ph\":\"n\",\"cat\":\"c" + std::to_string(event % 3) + "\",\"name\":\"Marker"
                      + std::to_string(event % 50) + "\",\"id\":\"0x" + std::to_string(event % 7)
                      + "\",\"args\":{\"name\":\"step\",\"src_file\":\"a.cc\"}},";
    events.pop_back();
    const std::vector<int32_t> runs = load(events);
    ASSERT_EQ(runs.size(), 2u);
    for (const int32_t run : runs) {
        const std::string text = dumpOf(run);
        size_t markers = 0;
        for (size_t at = text.find("ty=\"N\""); at != std::string::npos; at = text.find("ty=\"N\"", at + 1))
            ++markers;
        EXPECT_EQ(markers, markersPerThread);
        EXPECT_THAT(text, HasSubstr("{n=\"c0.n.Marker0.0x0.step\",t=1,ty=\"N\"}"));
        // This is event 104: 104 % 3 = 2, 104 % 50 = 4 and 104 % 7 = 6, at time 104 + 1 = 105. The
        // src_file in args is not part of the name.
        EXPECT_THAT(text, HasSubstr("{n=\"c2.n.Marker4.0x6.step\",t=105,ty=\"N\"}"));
    }
}

// A file that shrinks while it is read ends its load with where it ended, and the runs it began are closed.
TEST_F(TraceFile, AFileShorterThanItsLengthTellsWhereItEndedAndClosesItsRuns)
{
    std::string text = R"({"traceEvents":[)";
    // The thread id goes from 1 to 9 and back to 1, which gives the nine runs counted below.
    for (int tid = 1; text.size() < 100000; tid = tid % 9 + 1)
        text += R"({"pid":1,"tid":)" + std::to_string(tid) + R"(,"ts":1,"ph":"X","dur":2,"name":"Task"},)";
    std::istringstream in(text);
    RecordingProgressMonitor monitor;
    TracingLoader loader;
    // The list may already hold slots from before, so the new ones are counted from here.
    const uint32_t slotsBefore = RunListGuard(false).list().size();
    try {
        // The stated length is 5000 bytes more than the stream holds, so the loader reaches the
        // end of the stream early and has to throw.
        loader.load(in, monitor, text.size() + 5000, "short.trace");
        ADD_FAILURE() << "the load went on past the file's end";
    } catch (const UnparsableTelemetryData& failure) {
        EXPECT_STREQ(failure.what(), ("the trace file ends after " + std::to_string(text.size()) + " of its "
                                      + std::to_string(text.size() + 5000) + " bytes").c_str());
    }
    RunListGuard guard(false);
    // A closed run keeps its slot in the list. The count shows that the runs were begun, and the
    // null pointers in the slots show that they were closed.
    ASSERT_EQ(guard.list().size(), slotsBefore + 9) << "each thread's run was begun";
    for (uint32_t slot = slotsBefore; slot < guard.list().size(); ++slot)
        EXPECT_EQ(RunGuard(slot, false).run(), nullptr);
}

// What bounds the threads of a trace is the memory limit, not a count: real traces name hundreds.
TEST_F(TraceFile, OverTheMemoryLimitNoFurtherThreadIsMadeAndTheProviderLetsItsBuildersGo)
{
    std::vector<int32_t> runs;
    {
        RunProvider provider;
        provider.builderForThread(1, 1);
        EXPECT_EQ(&provider.builderForThread(1, 1), &provider.builderForThread(1, 1));
        // With a limit of 1 any use of memory is over it. A thread that already has its builder
        // still gets the same one; only a new thread is refused.
        setMemoryLimit(1);
        EXPECT_EQ(&provider.builderForThread(1, 1), &provider.builderForThread(1, 1));
        EXPECT_THROW(provider.builderForThread(2, 1), TraceMemoryLimitReached);
        // The limit is set outside the provider and would outlast this test, so it is put back
        // before anything else is done.
        setMemoryLimit(defaultMemoryLimit);
        runs = provider.runIndices();
    }
    ASSERT_EQ(runs.size(), 1u);
    RunGuard guard(static_cast<uint32_t>(runs[0]), false);
    // The run outlives the provider, but its builder pointer is cleared when the provider goes.
    EXPECT_EQ(guard.run()->builder, nullptr);
}

// A logout's SIGTERM that comes amid the load stops it as Cancel does: the event loop that ends the program waits for
// the load.
TEST_F(TraceFile, ASignalToEndTheProgramStopsTheLoadAsCancelDoes)
{
    // About four million bytes of spans, so that the signal arrives with much of the load still
    // ahead.
    std::string events;
    for (int span = 0; events.size() < 4000000; ++span)
        for (int tid = 1; tid <= 3; ++tid)
            events += R"({"pid":1,"tid":)" + std::to_string(tid) + R"(,"ts":)" + std::to_string(span * 100)
                      + R"(,"ph":"B","name":"Step"},{"pid":1,"tid":)" + std::to_string(tid) + R"(,"ts":)"
                      + std::to_string(span * 100 + 50) + R"(,"ph":"E"},)";
    events.pop_back();
    // Must exist before the signal is raised: by default SIGTERM would end the test process
    // itself.
    const platform::TerminationSignals signals;
    bool raised = false;
    host.onReport = [&raised](double) {
        // exchange returns the former value, so the signal is raised at the first report only.
        if (!std::exchange(raised, true))
            std::raise(SIGTERM);
    };
    // All three threads had spans, yet each run is closed: a stopped load keeps nothing, unlike a
    // broken file. It is not told as an unread end either.
    EXPECT_THAT(load(events), ElementsAre(-1, -1, -1));
    EXPECT_TRUE(host.announced.empty());
    EXPECT_EQ(host.fractions.size(), 2u) << "the parse's first report, then the load's end; nothing between";
    EXPECT_EQ(unreadEnd, "");
}

}
}
