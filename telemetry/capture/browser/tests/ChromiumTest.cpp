// Against a real headless chromium, when one is installed: a remote-debugging session and a startup trace.
#include "telemetry/capture/browser/BrowserSession.h"
#include "telemetry/capture/browser/WebkitClientHandler.h"
#include "telemetry/capture/browser/WebkitTelemetryInputStream.h"
#include "telemetry/capture/browser/tests/support/BrowserFixture.h"

#include <boost/process.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace telemetry::testing {
namespace {

namespace bp = boost::process;

// Headless chromium with remote debugging on loopback and a profile of its own; its standard
// error is read to the end so that it never blocks on a full pipe.
class HeadlessChromium {
public:
    // Starts the browser first and the reader thread last, because the thread reads the pipe that
    // the child was started with. The thread captures this, so the object must stay at its address
    // for as long as the thread runs.
    HeadlessChromium(const boost::filesystem::path& program, std::vector<std::string> arguments,
                     const std::filesystem::path& profile)
    {
        // The fixed switches go before the caller's, and the page to open goes last. Port 0 lets
        // the browser pick a free port, which is why its URL has to be read from its output.
        arguments.insert(arguments.begin(),
                         {"--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-address=127.0.0.1",
                          "--remote-debugging-port=0", "--user-data-dir=" + profile.string()});
        arguments.push_back("about:blank");
        child_ = bp::child(program, bp::args(arguments), bp::std_out > bp::null, bp::std_err > errors_);
        reader_ = std::thread([this] {
            const std::string prefix = "DevTools listening on ";
            std::string url;
            for (std::string line; std::getline(errors_, line);)
                if (url.empty() && line.rfind(prefix, 0) == 0) {
                    // A non-empty url also records that the promise is fulfilled, since a second
                    // set_value would throw. The loop goes on reading after the match to keep the
                    // pipe drained.
                    url = line.substr(prefix.size());
                    debuggerUrl_.set_value(url);
                }
            // The stream ended without the line, so an empty URL is handed over at once and
            // debuggerUrl does not sit out its full wait.
            if (url.empty())
                debuggerUrl_.set_value({});
        });
    }

    // The order matters: the reader leaves its loop only when the pipe ends, which ending the
    // browser brings about. Joining first would wait on a browser that is still running.
    ~HeadlessChromium()
    {
        child_.terminate();
        child_.wait();
        reader_.join();
    }

    // The browser's debugger WebSocket URL; empty when it did not start.
    std::string debuggerUrl()
    {
        // A promise gives out its future once and throws on a second request, so this method can
        // be called once per object.
        std::future<std::string> url = debuggerUrl_.get_future();
        return url.wait_for(std::chrono::seconds(60)) == std::future_status::ready ? url.get() : std::string();
    }

private:
    bp::ipstream errors_;
    bp::child child_;
    std::promise<std::string> debuggerUrl_;
    std::thread reader_;
};

class Chromium : public BrowserFixture {
protected:
    void SetUp() override
    {
        // search_path looks through PATH and gives an empty path when nothing is found. A skip in
        // SetUp keeps the test body from running.
        program = bp::search_path("chromium");
        if (program.empty())
            GTEST_SKIP() << "chromium is not installed";
    }

    boost::filesystem::path program;
};

TEST_F(Chromium, SessionConnectsAndClosesWithGoingAway)
{
    HeadlessChromium browser(program, {}, temporaryFile("session-profile"));
    const std::string url = browser.debuggerUrl();
    ASSERT_FALSE(url.empty());

    openBrowserSession(url, "chromium", "about:blank");
    int32_t run = -1;
    // The run's number is read from the recorded call: "newRun 3" gives 3 from position 7, just
    // past the prefix. Until such a call is seen, run stays at -1 and the wait goes on.
    ASSERT_TRUE(pump.waitUntil([&] {
        for (const std::string& call : pump.calls())
            if (call.rfind("newRun ", 0) == 0)
                run = std::stoi(call.substr(7));
        return run >= 0;
    }));
    // Declared outside the guarded block, so the client is still there for its close codes after
    // the guard is released and the client threads have ended.
    std::shared_ptr<WebkitClient> client;
    {
        RunGuard guard(static_cast<uint32_t>(run), true);
        client = static_cast<WebkitTelemetryInputStream&>(*guard.run()->inputStream()).client();
        guard.run()->stop();
    }
    WebkitClient_impl::waitForAllClientThreads();
    // We leave with "going away"; the browser acknowledges with a normal close of its own.
    const auto codes = static_cast<WebkitClient_impl&>(*client).handler()->closeCodes();
    // 1001 is the WebSocket code for going away and 1000 the one for a normal close; the remote
    // side may answer with either.
    EXPECT_EQ(codes.local, 1001);
    EXPECT_THAT(codes.remote, ::testing::AnyOf(1000, 1001));
}

TEST_F(Chromium, StartupTraceLoads)
{
    const std::filesystem::path trace = temporaryFile("startup.trace");
    // Held by pointer so that the browser can be ended in the middle of the test, before the trace
    // is loaded.
    auto browser = std::make_unique<HeadlessChromium>(
        program,
        std::vector<std::string>{"--trace-startup=*", "--trace-startup-format=json", "--trace-startup-duration=2",
                                 "--trace-startup-file=" + trace.string()},
        temporaryFile("trace-profile"));
    ASSERT_FALSE(browser->debuggerUrl().empty());
    // Takes the trace as finished once its last byte other than white space closes an object. A
    // file that is empty or blank so far counts as unfinished.
    const auto written = [&] {
        const std::string text = readFile(trace);
        const std::size_t last = text.find_last_not_of(" \t\r\n");
        return last != std::string::npos && text[last] == '}';
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!written() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    browser.reset();
    // Checked again because the loop above also ends when its 60 seconds are over.
    ASSERT_TRUE(written());

    ::testing::internal::CaptureStderr();
    const std::vector<int32_t> runs = openTrace(trace);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::Not(::testing::HasSubstr("yajl_status_error")));
    EXPECT_FALSE(sawEvent("event -1 unparsableTelemetryData '" + trace.string() + "'"));
    EXPECT_FALSE(runs.empty());
    EXPECT_FALSE(host.announced.empty());
}

}
}
