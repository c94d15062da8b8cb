// The live browser client against a fake browser on 127.0.0.1, and the synthetic frames of a page without frame events.
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/browser/BrowserRun.h"
#include "telemetry/capture/browser/BrowserSession.h"
#include "telemetry/capture/browser/WebkitClientHandler.h"
#include "telemetry/capture/browser/tests/support/BrowserFixture.h"
#include "telemetry/capture/browser/tests/support/FakeBrowser.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace telemetry::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// These match the names stored in the fixture capture; otherwise the live capture could not equal
// that file byte for byte.
const std::string title = "Old \"protocol\" page \\ demo";
const std::string pageUrl = "http://127.0.0.1/game.html?a=\"b\"";
const std::string timelineStart = "{\"method\":\"Timeline.start\",\"id\":1}";

// The messages of a capture, without its file header.
std::vector<std::string> recordsOf(const std::string& capture)
{
    std::vector<std::string> messages;
    // The bound keeps the header copy inside the string: trailing bytes too few for a header end
    // the loop. substr cuts a message that claims more bytes than are left, and `at` then passes
    // the end.
    for (std::size_t at = rdpHeader.size(); at + rdpRecordHeaderSize <= capture.size();) {
        std::array<uint8_t, rdpRecordHeaderSize> header;
        std::copy_n(capture.begin() + std::ptrdiff_t(at), header.size(), header.begin());
        const uint32_t length = rdpRecordLength(header);
        messages.push_back(capture.substr(at + header.size(), length));
        at += header.size() + length;
    }
    return messages;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own and a base for the
// failing-connection tests.
class BrowserClient : public BrowserFixture {};

// Replays the fixture's messages over a real socket, then compares both the capture file and the
// dump with those of the file itself. The run guards sit in short blocks because the client thread
// needs the run's exclusive lock for each message: waiting with a guard held would block the
// messages being waited for.
TEST_F(BrowserClient, LiveOldProtocolSessionMakesTheRunAndCaptureOfTheFile)
{
    const std::string capture = readFile(std::string(PROFILER_FIXTURES) + "/old-protocol.rdp");
    std::vector<std::string> messages = recordsOf(capture);
    ASSERT_EQ(messages.size(), 12u);
    // The name record is the second message of the fixture. Replaying it as well would put it into
    // the live capture twice.
    messages.erase(messages.begin() + 1);  // the client writes the name record itself
    FakeBrowser browser;
    // The handler refers to `messages`, which is declared before the browser and so outlives it.
    browser.onRequest = [&](const std::string& request) {
        if (request == timelineStart)
            for (const std::string& message : messages)
                browser.send(message);
    };

    openBrowserSession(browser.url(), title, pageUrl);
    const int32_t run = pump.waitForNewRun();
    ASSERT_GE(run, 0);
    {
        RunGuard guard(static_cast<uint32_t>(run), false);
        // Turned on before the start request, so that the first replayed message already finds the
        // sampler enabled.
        guard.run()->inputStream()->enableSampler(true);
        EXPECT_TRUE(guard.run()->inputStream()->sendCommand(timelineStart, std::nullopt));
    }
    const std::string getProfile3 = "{\"method\":\"Profiler.getProfile\",\"params\":{\"type\":\"CPU\",\"uid\":3},\"id\":7345}";
    // This is the last request expected, so the list compared next is complete. The first profile
    // is asked for with getCPUProfile, the later ones with getProfile and a type.
    ASSERT_TRUE(browser.waitForRequest(getProfile3));
    EXPECT_THAT(browser.requests(),
                ElementsAre(timelineStart, "{\"method\":\"Profiler.stop\",\"id\":29}", "{\"method\":\"Profiler.start\",\"id\":30}",
                            "{\"method\":\"Profiler.getCPUProfile\",\"params\":{\"uid\":1},\"id\":12345}",
                            "{\"method\":\"Profiler.stop\",\"id\":29}", "{\"method\":\"Profiler.start\",\"id\":30}",
                            "{\"method\":\"Profiler.getProfile\",\"params\":{\"type\":\"CPU\",\"uid\":2},\"id\":7345}",
                            "{\"method\":\"Profiler.removeProfile\",\"id\":2346,\"params\":{\"uid\":2, \"type\":\"CPU\"}}",
                            getProfile3));
    EXPECT_EQ(browser.userAgent(), "WebSocket++/0.2.0 Morvane-Pelisca/1.0");

    std::filesystem::path livePath;
    {
        RunGuard guard(static_cast<uint32_t>(run), true);
        // The path is taken before the stop, under the same guard, for the comparison of the file
        // below.
        livePath = guard.run()->path();
        EXPECT_EQ(livePath.extension(), ".rdp");
        guard.run()->stop();
        EXPECT_FALSE(guard.run()->hasCaptureStream());
    }
    EXPECT_EQ(browser.waitForClose(), 1001);
    // The client thread detaches the builder just before it ends, so the null check below needs
    // this wait.
    WebkitClient_impl::waitForAllClientThreads();
    {
        RunGuard guard(static_cast<uint32_t>(run), false);
        EXPECT_EQ(guard.run()->builder, nullptr);
    }

    // Equality of all bytes also covers the name record the client wrote itself: its text and its
    // place after the first message.
    EXPECT_EQ(readFile(livePath), capture);
    const std::vector<int32_t> loaded = openRdp(std::string(PROFILER_FIXTURES) + "/old-protocol.rdp");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(dumpOf(run), dumpOf(loaded[0]));
}

// A current browser no longer knows the timeline's requests: the user is told its answer and the session ends, while
// refusals of other requests (or, in a capture file, of the timeline's) change nothing.
TEST_F(BrowserClient, ABrowserRefusingToStartTheTimelineEndsTheSessionWithItsAnswer)
{
    const std::string timelineStartRequest = "{\"method\":\"Timeline.start\",\"id\":33}";
    const std::string databaseEnable = "{\"method\":\"Database.enable\",\"id\":20}";
    // In the long answer, é takes bytes 300 and 301 of the message in UTF-8. A cut after byte 300
    // would split it, so the expected text stops after the 299 x and adds the dots. With no
    // message, the code stands in for it.
    const struct {
        const char* what;
        std::string answer;
        std::string event;  // the pump's record of the refusal
    } cases[] = {
        {"id first", "{\"id\":33,\"error\":{\"code\":-32601,\"message\":\"'Timeline.start' wasn't found\"}}",
         "browserCaptureRefused ''Timeline.start' wasn't found'"},
        {"error first, no message", "{\"error\":{\"code\":-32000},\"id\":33}", "browserCaptureRefused 'error -32000'"},
        {"a long answer, cut before a character", "{\"id\":33,\"error\":{\"message\":\"" + std::string(299, 'x')
             + "\u00e9" + std::string(5000, 'y') + "\"}}", "browserCaptureRefused '" + std::string(299, 'x') + "...'"},
    };
    // What the pump brought since the `from`th call, besides the status the builder reports.
    const auto reported = [&](std::size_t from) {
        // Calls still queued for the main thread are delivered first, or the list could be read
        // too early and look shorter than it is.
        drainMainThreadPump();
        std::vector<std::string> calls;
        for (std::size_t i = from; i < pump.calls().size(); ++i)
            if (pump.calls()[i].find("statusChange") == std::string::npos)
                calls.push_back(pump.calls()[i]);
        return calls;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls pile up over the cases, so each case remembers where its own begin.
        const std::size_t from = pump.calls().size();
        FakeBrowser browser;
        browser.onRequest = [&](const std::string& request) {
            if (request == databaseEnable)
                browser.send("{\"id\":20,\"error\":{\"code\":-32601,\"message\":\"'Database.enable' wasn't found\"}}");
            else if (request == timelineStartRequest)
                browser.send(c.answer);
        };
        openBrowserSession(browser.url(), title, pageUrl);
        const int32_t run = pump.waitForNewRun();
        ASSERT_GE(run, 0);
        std::filesystem::path capture;
        {
            RunGuard guard(static_cast<uint32_t>(run), false);
            capture = guard.run()->path();
            ASSERT_TRUE(guard.run()->inputStream()->sendCommand(databaseEnable, std::nullopt));
        }
        // The refusal of Database.enable is prompted before the timeline request is sent. Had it
        // ended the session or raised an event, the steps below would fail.
        ASSERT_TRUE(browser.waitForRequest(databaseEnable));
        {
            RunGuard guard(static_cast<uint32_t>(run), false);
            ASSERT_TRUE(guard.run()->inputStream()->sendCommand(timelineStartRequest, std::nullopt));
        }
        EXPECT_TRUE(pump.waitFor("event " + std::to_string(run) + " " + c.event));
        EXPECT_EQ(browser.waitForClose(), 1001) << "the connection ends";
        {
            RunGuard guard(static_cast<uint32_t>(run), false);
            EXPECT_FALSE(guard.run()->hasCaptureStream());
            EXPECT_FALSE(guard.run()->isActive());
        }
        // ElementsAre wants exactly these two calls in this order, so a second report of the
        // refusal, or one for Database.enable, fails here.
        EXPECT_THAT(reported(from), ElementsAre("newRun " + std::to_string(run), "event " + std::to_string(run) + " " + c.event))
            << "the new run and the one refusal";

        // The capture file holds the refusal; opening it reports nothing.
        const std::size_t beforeOpening = pump.calls().size();
        // A file's handler is not live: it reads the same refusal but neither tells the scripts
        // nor closes anything.
        EXPECT_EQ(openRdp(capture).size(), 1u);
        EXPECT_THAT(reported(beforeOpening), ::testing::IsEmpty());
    }
}

// The runs left open, and how often the scripts heard that a connection to the address failed.
class FailingBrowserClient : public BrowserClient {
protected:
    static std::size_t openRuns()
    {
        // Slots of closed runs give null and are not counted. A run that is found comes back
        // locked, so it is unlocked with the same mode before the next lookup.
        RunListGuard list(false);
        std::size_t open = 0;
        for (uint32_t id = 0; id < list.list().size(); ++id)
            if (telemetry::Run* run = list.list().getRun(id, false)) {
                ++open;
                run->unlock(false);
            }
        return open;
    }

    std::size_t failures(const std::string& address)
    {
        drainMainThreadPump();
        std::size_t count = 0;
        // The quotes around the address make it match as a whole, so an address that merely begins
        // with this one is not counted.
        for (const std::string& call : pump.calls())
            if (call.find(" browserConnectionFailed '" + address + "'") != std::string::npos)
                ++count;
        return count;
    }
};

TEST_F(FailingBrowserClient, AFailedConnectionIsToldByItsAddressAndItsUnannouncedRunClosesWithItsFile)
{
    std::string closedUrl;
    {
        FakeBrowser gone;
        // The address is copied while the fake browser lives; the end of this block destroys it,
        // and nothing listens on its port any more.
        closedUrl = gone.url();
    }
    ::testing::internal::CaptureStdout();
    openBrowserSession(closedUrl, "t", "u");
    // Joining the client threads ensures that the failure line has been printed before the
    // captured output is read.
    WebkitClient_impl::waitForAllClientThreads();
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("Connection failed\n"));
    EXPECT_TRUE(pump.waitUntil([&] { return failures(closedUrl) == 1; })) << "told once, by its address";
    EXPECT_EQ(openRuns(), 0u);
    std::error_code error;
    // With an error code, is_empty returns false for an unreadable folder, so a problem with the
    // folder fails the check instead of throwing.
    EXPECT_TRUE(std::filesystem::is_empty(getTempDataDirectory(), error)) << "no capture of it is left";

    ::testing::internal::CaptureStderr();
    // This address already fails when it is parsed, on the calling thread and before a client
    // thread starts, so stderr can be read without waiting.
    openBrowserSession("not a url", "t", "u");
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("Exception: "));
    EXPECT_TRUE(pump.waitUntil([&] { return failures("not a url") == 1; }));
    EXPECT_EQ(openRuns(), 0u);

    setMemoryLimit(1);
    openBrowserSession(closedUrl, "t", "u");
    // Restored right after the call, as the refusal is decided while the session is being opened.
    setMemoryLimit(defaultMemoryLimit);
    EXPECT_TRUE(sawEvent("event -1 memoryLimitReached_OpenRefused none"));
    EXPECT_EQ(pump.count("newRun 0") + pump.count("newRun 1") + pump.count("newRun 2"), 0u) << "nothing announced";
}

// A live handler of a run of its own, without a connection.
class SyntheticFrames : public BrowserFixture {
protected:
    // Members are initialized in the order of their declaration, so `created` must stay declared
    // first: the index, the database and the handler are all taken from it.
    SyntheticFrames()
        : created(createBrowserRun(false)),
          run(created.index),
          database(created.database),
          handler(std::make_unique<WebkitClientHandler>(database, nullptr))
    {
    }

    void message(double milliseconds, const char* type = "TimerFire")
    {
        // std::to_string writes six decimals, so fractions survive: 1000.5 becomes
        // 1300000001000.500000 and shows as 1000500 in the frame list.
        const std::string text = "{\"method\":\"Timeline.eventRecorded\",\"params\":{\"record\":{\"startTime\":"
                                 + std::to_string(1300000000000.0 + milliseconds) + ",\"type\":\"" + type + "\"}}}";
        // Called directly on the test's thread; it takes the run's lock itself, so no guard may be
        // held here.
        handler->processMessage(text.data(), text.size());
    }

    std::vector<uint64_t> frames()
    {
        RunGuard guard(run, false);
        return *database->getFrameStartTimes();
    }

    NewBrowserRun created;
    uint32_t run;
    TelemetryDataBase* database;
    std::unique_ptr<WebkitClientHandler> handler;
};

// A frame needs more than a second without one, then more than 100 ms since the last. 1000 is not
// enough but 1000.5 is; 1050 comes 49.5 ms later and adds none, 1100.6 comes 100.1 ms later and
// adds one. The 199.4 ms up to 1300 still give one frame, with no catching up. After the real
// frame at 1400, synthetic frames end, so 2000 adds none.
TEST_F(SyntheticFrames, PageWithoutFrameEventsGetsAFrameEveryHundredMillisecondsAfterOneSecond)
{
    for (const double at : {0.0, 500.0, 1000.0, 1000.5, 1050.0, 1100.6, 1150.0, 1300.0})
        message(at);
    EXPECT_THAT(frames(), ElementsAre(0, 1000500, 1100600, 1300000));
    message(1400, "BeginFrame");
    message(2000);
    EXPECT_THAT(frames(), ElementsAre(0, 1000500, 1100600, 1300000, 1400000));
}

TEST_F(SyntheticFrames, MessagesOfAClosedRunAreDroppedAndSendingWithoutConnectionIsReported)
{
    {
        RunListGuard list(true);
        list.list().closeRun(run);
    }
    // The run is closed, so the handler must drop this without touching its data; passing means
    // returning normally.
    message(5000);
    ::testing::internal::CaptureStderr();
    handler->send("{}");
    // The whole output is compared, so the dropped message above and the failed send together
    // leave exactly this one line for the send.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: no connected session\n");
}

}
}
