// The telemetry-script driver ending just after its script closed a browser run: the client thread's closing
// handshake ends before the process does, or is stopped when the browser does not answer.
#include "telemetry/capture/browser/tests/support/FakeBrowser.h"
#include "tools/tests/script/ScriptFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace telemetry::testing {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// The script's last call closes the run, right after a request that the browser is slow to take.
const char* const closesTheRun = R"(
    Telemetry.openWebkit(arg[1], "page", "http://127.0.0.1/page.html")
    local deadline = Driver.now() + 20
    while #Driver.newRuns == 0 and Driver.now() < deadline do Driver.run(0.05) end
    local run = assert(Driver.newRuns[1], "no browser run").id
    TelemetryRun.sendTargetCommand(run, '{"method":"Page.slowRequest","id":7}')
    print("closing")
    TelemetryRun.closeRun(run))";

// Holds the browser's only thread on the slow request for a while, or until released.
class SlowBrowser {
public:
    explicit SlowBrowser(std::chrono::milliseconds hold)
    {
        browser.onRequest = [this, hold](const std::string& request) {
            if (request.find("Page.slowRequest") == std::string::npos)
                return;
            std::unique_lock<std::mutex> lock(mutex_);
            released_.wait_for(lock, hold, [this] { return release_; });
        };
    }
    ~SlowBrowser() { release(); }
    SlowBrowser(const SlowBrowser&) = delete;
    SlowBrowser& operator=(const SlowBrowser&) = delete;

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        release_ = true;
        released_.notify_all();
    }

    FakeBrowser browser;

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
};

TEST(TelemetryScriptBrowser, TheProcessEndsAfterTheClosingHandshakeOrStopsTheClientWhenTheBrowserIsSilent)
{
    const std::filesystem::path script = temporary("closes-the-run.lua");
    std::ofstream(script) << closesTheRun;
    const struct {
        const char* name;
        std::chrono::milliseconds hold;  // how long the browser takes the slow request
        bool handshakeEnds;
    } cases[] = {
        {"a browser that answers the close after 300 ms", std::chrono::milliseconds(300), true},
        {"a browser that never answers", std::chrono::hours(1), false},
    };
    for (const auto& c : cases) {
        SlowBrowser slow(c.hold);
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = platform::testenv::runProgram(
            TELEMETRY_SCRIPT, {"--no-capture", script.string(), slow.browser.url()}, {temporary(""), "", {}});
        const auto took = std::chrono::steady_clock::now() - started;
        slow.release();
        EXPECT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
        EXPECT_THAT(outcome.err, Not(HasSubstr("runtime error"))) << c.name;
        EXPECT_THAT(outcome.out, HasSubstr("Successfully connected\nclosing\n")) << c.name;
        if (c.handshakeEnds)
            EXPECT_THAT(outcome.out, EndsWith("closing\nclient was disconnected\n")) << c.name;
        else
            EXPECT_LT(took, std::chrono::seconds(20)) << c.name;  // the stop comes a few seconds after the close
        EXPECT_EQ(slow.browser.waitForClose(), 1001) << c.name;
    }
}

}
}
