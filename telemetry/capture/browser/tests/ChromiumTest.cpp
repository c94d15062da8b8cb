// Against a real headless chromium, when one is installed: a remote-debugging session and a startup trace.
#include "telemetry/capture/browser/BrowserSession.h"
#include "telemetry/capture/browser/WebkitClientHandler.h"
#include "telemetry/capture/browser/WebkitTelemetryInputStream.h"
#include "telemetry/capture/browser/tests/support/BrowserFixture.h"

#include <boost/process.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace telemetry::testing {
namespace {

namespace bp = boost::process;

class Chromium : public BrowserFixture {
protected:
    void SetUp() override
    {
        program = bp::search_path("chromium");
        if (program.empty())
            GTEST_SKIP() << "chromium is not installed";
    }

    // Headless chromium with remote debugging on loopback and a profile of its own.
    bp::child start(std::vector<std::string> arguments, bp::ipstream& errors)
    {
        arguments.insert(arguments.begin(),
                         {"--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-address=127.0.0.1",
                          "--remote-debugging-port=0", "--user-data-dir=" + temporaryFile("chromium-profile").string()});
        arguments.push_back("about:blank");
        return bp::child(program, bp::args(arguments), bp::std_out > bp::null, bp::std_err > errors);
    }

    static std::string debuggerUrl(bp::ipstream& errors)
    {
        const std::string prefix = "DevTools listening on ";
        for (std::string line; std::getline(errors, line);)
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        return {};
    }

    boost::filesystem::path program;
};

TEST_F(Chromium, SessionConnectsAndClosesWithGoingAway)
{
    bp::ipstream errors;
    bp::child browser = start({}, errors);
    const std::string url = debuggerUrl(errors);
    ASSERT_FALSE(url.empty());

    openBrowserSession(url, "chromium", "about:blank");
    int32_t run = -1;
    ASSERT_TRUE(pump.waitUntil([&] {
        for (const std::string& call : pump.calls())
            if (call.rfind("newRun ", 0) == 0)
                run = std::stoi(call.substr(7));
        return run >= 0;
    }));
    std::shared_ptr<WebkitClient> client;
    {
        RunGuard guard(static_cast<uint32_t>(run), true);
        client = static_cast<WebkitTelemetryInputStream&>(*guard.run()->inputStream()).client();
        guard.run()->stop();
    }
    WebkitClient_impl::waitForAllClientThreads();
    EXPECT_EQ(static_cast<WebkitClient_impl&>(*client).handler()->remoteCloseCode(), 1001);
    browser.terminate();
    browser.wait();
}

TEST_F(Chromium, StartupTraceLoads)
{
    const std::filesystem::path trace = temporaryFile("startup.trace");
    bp::ipstream errors;
    bp::child browser = start({"--trace-startup=*", "--trace-startup-format=json", "--trace-startup-duration=2",
                               "--trace-startup-file=" + trace.string()},
                              errors);
    ASSERT_FALSE(debuggerUrl(errors).empty());
    const auto written = [&] {
        const std::string text = readFile(trace);
        const std::size_t last = text.find_last_not_of(" \t\r\n");
        return last != std::string::npos && text[last] == '}';
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!written() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    browser.terminate();
    browser.wait();
    ASSERT_TRUE(written());

    ::testing::internal::CaptureStderr();
    const std::vector<int32_t> runs = openTrace(trace);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::Not(::testing::HasSubstr("yajl_status_error")));
    EXPECT_FALSE(sawEvent("event -1 unparsableTelemetryData none"));
    EXPECT_FALSE(runs.empty());
    EXPECT_FALSE(host.announced.empty());
}

}
}
