// TelemetryRun on a live connection from a fake runtime: commands as requests, activity, and nested calls while data arrives.
#include "telemetry/capture/Server.h"
#include "telemetry/capture/Worker.h"
#include "telemetry/capture/tests/support/FakeRuntime.h"
#include "telemetry/decoding/tests/support/TelemetryFixtureStreams.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace telemetry::testing {
namespace {

class LiveRun : public ScriptLibraries {
protected:
    LiveRun()
    {
        // The port is known only once the server listens, so the start has to come before the
        // wait. Tests hand the port to their FakeRuntime.
        server_.start();
        port = server_.waitUntilListening();
    }

    ~LiveRun() override
    {
        // The server stops first, so that no new connection starts while the wait for the existing
        // ones runs. This body runs before the base class is destroyed, so the script state
        // outlives the connections.
        server_.stop();
        Worker::waitForAllConnections();
    }

    // Drains the pump until the script side holds `expected`, for up to twenty seconds.
    bool waitFor(const std::string& condition)
    {
        // The steady clock keeps the limit independent of changes to the system time. The deadline
        // is looked at after the condition, so the condition is tested at least once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // What the connection's thread posts reaches the script's Recorded table when the pump
            // is drained here. Sleeping without draining would never make such a condition true.
            drainMainThreadPump();
            // The result must be exactly one value that reads "true". A script error, nil or a
            // number counts as not yet, so conditions have to be written as comparisons or return
            // a boolean.
            if (run("return " + condition).results == std::vector<std::string>{"true"})
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::string waitForNewRun()
    {
        EXPECT_TRUE(waitFor("#Recorded.newRuns > 0"));
        return run("return Recorded.newRuns[1].id").results.at(0);
    }

    // The version object and method names, then frames of one span each.
    static NoltStreamEncoder& head(NoltStreamEncoder& encoder)
    {
        encoder.versionObject(3);
        // Two names, each ended by a zero byte: a::f and b::g. They are the two friendly names
        // that the nested-call test waits for and then processes.
        valueHead(encoder, ".sampler.methodNameMap").byteArray({'a', ':', ':', 'f', 0, 'b', ':', ':', 'g', 0});
        return encoder;
    }

    static void frames(NoltStreamEncoder& encoder, int count)
    {
        // One round advances the deltas by 100 + 1000 + 500 = 1600. The span of 400 is shorter
        // than its own delta of 500, so it fits after the frame marker.
        for (int i = 0; i < count; ++i) {
            timeMetric(encoder, ".enter", 100);
            timeMetric(encoder, ".qvx.frame", 1000);
            encoder.object(".span", {"name", "delta", "span"}).string("work").integer(500).integer(400);
        }
    }

    std::uint16_t port = 0;

private:
    Server server_{0, false, &Worker::start};
};

TEST_F(LiveRun, CommandsReachTheRuntimeAsRequestsAndStopEndsTheRun)
{
    NoltStreamEncoder stream;
    frames(head(stream), 3);
    FakeRuntime runtime(port);
    runtime.send(stream.bytes().data(), stream.bytes().size());
    const std::string id = waitForNewRun();
    expectResults("TelemetryRun.sendTargetCommand(" + id + ", '.player.pause')\n"
                  "TelemetryRun.sendTargetCommand(" + id + ", '.tlm.category.enable', 'sampler')\n"
                  "return TelemetryRun.isRunActive(" + id + "), Recorded.newRuns[1].type, Recorded.newRuns[1].monitor",
                  {"true", "vintar", "nil"});
    // A command without a parameter is expected with the integer 0 in params, and one with a
    // parameter carries it as a string. Both requests are compared byte for byte as one block, so
    // their order matters too.
    NoltStreamEncoder expected;
    expected.object(".request", {"method", "params", "id"}).string(".player.pause").integer(0).integer(0);
    expected.object(".request", {"method", "params", "id"}).string(".tlm.category.enable").string("sampler").integer(0);
    runtime.send(stream.bytes().data() + 8, 1);  // the reader writes queued commands after its next block
    EXPECT_EQ(runtime.read(expected.size()), expected.bytes());

    expectResults("TelemetryRun.stopRun(" + id + ")", {});
    // The run ends on the connection's side some time after stopRun returns, so the state is
    // polled rather than read once.
    EXPECT_TRUE(waitFor("TelemetryRun.isRunActive(" + id + ") == false"));
}

TEST_F(LiveRun, ANestedLibraryCallRaisesWhileTheConnectionWrites)
{
    NoltStreamEncoder stream;
    head(stream);
    FakeRuntime runtime(port);
    const std::vector<std::uint8_t> first = stream.take();
    runtime.send(first.data(), first.size());
    const std::string id = waitForNewRun();
    // The names must have arrived before the script processes them. Otherwise the handler might
    // not be called and no nested call would be tried.
    ASSERT_TRUE(waitFor("TelemetryRun.getNumFriendlyNamesToProcess(" + id + ") == 2"));

    // The same encoder goes on after take, so these bytes continue the stream that the first block
    // began.
    frames(stream, 2000);
    const std::vector<std::uint8_t> more = stream.take();
    // The thread uses runtime and more by reference, so both must outlive the join. An early
    // return before the join would destroy a joinable thread and end the process, so no ASSERT
    // belongs between the two.
    std::thread writer([&] { runtime.stream(more, 5, 512); });
    // Messages are table keys, so repeated errors collapse into one entry. A nested call that
    // succeeded would add its frame count as another key and change the joined text. The final 0
    // shows that the names were still processed despite the errors inside the handler.
    expectResults(R"(
        Recorded.nested = {}
        FeedHandler.functionNameToString = function(name)
          for i = 1, 20 do
            local ok, message = pcall(TelemetryRun.numberOfFrames, )" + id + R"()
            Recorded.nested[message] = true
          end
          return name
        end
        TelemetryRun.processFriendlyNames()" + id + R"(, 2)
        local messages = {}
        for message in pairs(Recorded.nested) do table.insert(messages, message) end
        return table.concat(messages, "|"), TelemetryRun.getNumFriendlyNamesToProcess()" + id + ")",
                  {"TelemetryRun called while a run is locked", "0"});
    writer.join();
    runtime.close();
    // "activityChange" follows the decoding of every queued byte; the run turns inactive before that.
    EXPECT_TRUE(waitFor("(function() for _, e in ipairs(Recorded.events) do "
                        "if e.name == 'activityChange' then return true end end return false end)()"));
    // The 2000 rounds sent give a count of 1999, which shows that the data streamed during the
    // nested calls was decoded to its end.
    expectResults("return TelemetryRun.numberOfFrames(" + id + ")", {"1999", "false"});
    expectResults("return TelemetryRun.isRunActive(" + id + ")", {"false"});
}

}
}
