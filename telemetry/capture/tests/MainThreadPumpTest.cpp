// Main-thread event pump: order across threads, executor hand-over, client configuration and a failing handler.
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/tests/support/CapturedConsoleLog.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"
#include "telemetry/database/tests/support/FakeTelemetryInputStream.h"

#include "platform/executor/ManualExecutor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using telemetry::MainThreadPump;
using telemetry::testing::CapturedConsoleLog;
using telemetry::testing::FakeTelemetryInputStream;
using telemetry::testing::RecordingPumpHandlers;
using testing::ElementsAre;

// Messages are posted to the pump, from the test or from worker threads, and reach the recording
// handlers only when a drain runs. The executor is a manual one: the pump asks it for a drain, and
// nothing happens until the test runs what is pending, which makes the moment of each hand-over
// visible. The constructor uses up the first request, so a case starts with none pending. Cases
// without the fixture cover a pump that gets its executor late and one that is gone before its
// request runs.
class Pump : public testing::Test {
protected:
    Pump()
    {
        pump.setHandlers(handlers);
        pump.setExecutor(executor);
        executor->runPending();  // the drain asked for when the executor was installed
    }

    // Runs the drains the pump asks for until it asks for none (a drain hands what its slice left to the next), for
    // at most ten seconds: however slowly a loaded machine lets the slices go, every message is handled.
    void drainAll()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (executor->pendingCount() > 0 && std::chrono::steady_clock::now() < deadline)
            executor->runPending();
    }

    std::shared_ptr<platform::ManualExecutor> executor = std::make_shared<platform::ManualExecutor>();
    std::shared_ptr<RecordingPumpHandlers> handlers = std::make_shared<RecordingPumpHandlers>();
    MainThreadPump pump;
};

TEST_F(Pump, PostsFromAWorkerArriveInOrderAtTheFirstDrain)
{
    std::thread worker([&] {
        pump.postNewRun(3);
        pump.postTelemetryEvent(3, "statusChange");
        pump.postTelemetryEvent(3, "socketNotAvailable", std::int32_t{7934});
    });
    // With the worker finished, all three messages are surely posted, and the counts below do not
    // depend on timing.
    worker.join();
    EXPECT_TRUE(handlers->calls.empty()) << "nothing runs before the main thread drains";
    EXPECT_EQ(executor->pendingCount(), 1u) << "one drain request for the posts it has not begun to drain";

    executor->runPending();
    EXPECT_THAT(handlers->calls, ElementsAre("newRun 3", "event 3 statusChange none",
                                             "event 3 socketNotAvailable 7934"));
}

TEST_F(Pump, ManyWorkersKeepTheirOwnOrder)
{
    static const char* const names[] = {"w0", "w1", "w2", "w3"};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            for (std::int32_t i = 0; i < 200; ++i)
                pump.postTelemetryEvent(w, names[w], i);
        });
    for (auto& worker : workers)
        worker.join();
    drainAll();

    ASSERT_EQ(handlers->calls.size(), 800u);
    // Each worker posts under its own number as the run, so the run picks the counter. Values must
    // rise by one within a run; how the four workers mix is left open.
    std::vector<int> next(4, 0);
    for (const std::string& call : handlers->calls) {
        std::istringstream fields(call);
        std::string kind, name;
        int run = 0, value = 0;
        fields >> kind >> run >> name >> value;
        EXPECT_EQ(value, next[run]++) << call;
    }
}

TEST_F(Pump, EveryMessageTypeReachesItsHandlerWithItsFields)
{
    // The run number -1 goes through unchanged, for an event that belongs to no run.
    pump.postTelemetryEvent(-1, "telemetryStreamOpenVersionMismatch", true);
    pump.postTelemetryEvent(2, "rate", 2.5);
    // A literal could convert to bool in C++; the quotes in the expected call show that it arrived
    // as text.
    pump.postTelemetryEvent(2, "source", "browser");
    pump.postSeriousError(2);
    pump.postErrorText(2, "$$$/tavrel/app/Error=Failed");
    pump.postTestException("boom");
    drainAll();
    EXPECT_THAT(handlers->calls,
                ElementsAre("event -1 telemetryStreamOpenVersionMismatch true", "event 2 rate 2.500000",
                            "event 2 source 'browser'", "seriousError", "error $$$/tavrel/app/Error=Failed",
                            "testException boom"));
}

TEST(PumpWithoutExecutor, MessagesWaitForTheDrainThatInstallingTheExecutorAsksFor)
{
    MainThreadPump pump;
    auto handlers = std::make_shared<RecordingPumpHandlers>();
    pump.setHandlers(handlers);
    pump.postNewRun(0);
    pump.postNewRun(1);

    auto executor = std::make_shared<platform::ManualExecutor>();
    pump.setExecutor(executor);
    // Two messages waited, yet a single request handles both.
    EXPECT_EQ(executor->runPending(), 1u);
    EXPECT_THAT(handlers->calls, ElementsAre("newRun 0", "newRun 1"));
}

TEST(PumpWithoutExecutor, DrainRequestsOutlivingThePumpDoNothing)
{
    auto executor = std::make_shared<platform::ManualExecutor>();
    {
        MainThreadPump pump;
        pump.setExecutor(executor);
        pump.postNewRun(0);
    }
    // The request is still in the executor and is run, which is why it counts as one, but the pump
    // it was made for no longer exists. The post added no second request to the one made when the
    // executor was installed.
    EXPECT_EQ(executor->runPending(), 1u);
}

// However many messages wait, a drain of the executor's handles them for about a slice and asks for the next drain:
// the main thread's other events come between, and every message comes, in order. A handler that fails ends its
// slice the same way.
TEST_F(Pump, TheExecutorsDrainsTakeSlicesAndAskForTheNextUntilAllAreHandled)
{
    handlers->onCall = [](const std::string& call) {
        // Each call takes at least a third of a slice, so about three fit into one.
        std::this_thread::sleep_for(MainThreadPump::kDrainSlice / 3);
        if (call == "newRun 4")
            throw std::runtime_error("notifyNewRun failed");
    };
    for (std::int32_t run = 0; run < 12; ++run)
        pump.postNewRun(run);
    // Running totals after each drain; the difference between neighbours is what one slice
    // handled.
    std::vector<std::size_t> handled;
    while (executor->pendingCount() > 0) {
        EXPECT_EQ(executor->pendingCount(), 1u) << "one drain asked for at a time";
        executor->runPending();
        handled.push_back(handlers->calls.size());
    }
    ASSERT_GE(handled.size(), 4u) << "12 handlers of a third of a slice each take 4 slices and more";
    // The fourth call is allowed for one that begins just before the slice is over and is still
    // carried through.
    for (std::size_t i = 0; i < handled.size(); ++i)
        EXPECT_LE(handled[i] - (i > 0 ? handled[i - 1] : 0), 3u + 1u) << "slice " << i << " handled more than fit";
    std::vector<std::string> expected;
    for (std::int32_t run = 0; run < 12; ++run)
        expected.push_back(run == 4 ? "seriousError" : "newRun " + std::to_string(run));
    EXPECT_EQ(handlers->calls, expected);
}

TEST_F(Pump, ClientConfigurationIsSentToAnActiveSourceOrTheSourceIsStopped)
{
    auto answered = std::make_shared<FakeTelemetryInputStream>();
    handlers->clientConfiguration = "PlayerVersion=1\n";
    pump.postClientConfigRequest(answered);
    executor->runPending();
    EXPECT_THAT(answered->commands(), ElementsAre(FakeTelemetryInputStream::Command{"PlayerVersion=1\n", std::nullopt}));
    EXPECT_EQ(answered->stopCount, 0);

    auto gone = std::make_shared<FakeTelemetryInputStream>();
    gone->active = false;
    // This source turned inactive before the drain, so the configuration that is still set must
    // not be sent to it.
    pump.postClientConfigRequest(gone);
    executor->runPending();
    EXPECT_TRUE(gone->commands().empty()) << "a source that is no longer active gets nothing";

    auto refused = std::make_shared<FakeTelemetryInputStream>();
    // Can be cleared now because the two earlier requests have already been drained.
    handlers->clientConfiguration.clear();
    pump.postClientConfigRequest(refused);
    executor->runPending();
    EXPECT_TRUE(refused->commands().empty());
    EXPECT_EQ(refused->stopCount, 1) << "an empty configuration ends the connection without a reply";
}

TEST_F(Pump, AFailingHandlerIsLoggedReportedAndEndsOnlyThisDrain)
{
    const CapturedConsoleLog log("pump-console.log");
    handlers->onCall = [](const std::string& call) {
        if (call == "newRun 1")
            throw std::runtime_error("notifyNewRun failed");
    };
    pump.postNewRun(0);
    pump.postNewRun(1);
    pump.postNewRun(2);

    // Drained directly, without the executor, to see exactly what one drain does. The failure ends
    // it, and the message behind the failing one stays queued for the next call.
    pump.drain();
    EXPECT_THAT(handlers->calls, ElementsAre("newRun 0", "seriousError"));

    pump.drain();
    EXPECT_THAT(handlers->calls, ElementsAre("newRun 0", "seriousError", "newRun 2"));
    const std::string logged = log.text();
    // Just the first line is compared. The carriage return belongs to the logged text and stands
    // before the line feed that ends it.
    EXPECT_EQ(logged.substr(0, logged.find('\n')), "notifyNewRun failed\r");
}

}
