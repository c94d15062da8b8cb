// The process's listener: advertising without a DNS-SD daemon, the live-capture folder at each start, and shutdown,
// with the unsaved captures kept at an end without asking.
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/RecoveredCaptures.h"
#include "telemetry/capture/StaleCaptureFiles.h"
#include "telemetry/capture/TelemetryListener.h"
#include "telemetry/capture/Worker.h"
#include "telemetry/capture/tests/support/CapturedConsoleLog.h"
#include "telemetry/capture/tests/support/FakeRuntime.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"
#include "telemetry/capture/tests/support/TelemetryStreams.h"
#include "telemetry/database/RunList.h"

#include "platform/dnssd/DnsSdClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace telemetry::testing {
namespace {

namespace fs = std::filesystem;

class ProcessListener : public ::testing::Test {
protected:
    ~ProcessListener() override
    {
        stopTelemetryListener();
        Worker::waitForAllConnections();
        RunListGuard guard(true);
        guard.list().closeAllRuns();
    }

    // Streams one connection to the end and returns its run.
    std::int32_t capture(std::uint16_t port, int tag)
    {
        const GeneratedStream stream = makeTelemetryStream(5, tag, false);
        {
            FakeRuntime runtime(port);
            runtime.stream(stream.bytes, static_cast<std::uint32_t>(tag));
        }
        std::int32_t run = -1;
        EXPECT_TRUE(pump.waitUntil([&] {
            for (const std::string& call : pump.calls())
                if (call.rfind("event ", 0) == 0 && call.find(" activityChange ") != std::string::npos)
                    run = std::stoi(call.substr(6));
            return run >= 0;
        }));
        pump.handlers->calls.clear();
        return run;
    }

    static fs::path captureFile(std::int32_t run)
    {
        RunGuard guard(static_cast<std::uint32_t>(run), false);
        return guard.run() ? guard.run()->path() : fs::path();
    }

    PumpRecorder pump;
};

TEST_F(ProcessListener, WithoutADnsSdDaemonTheFallbackRunsAndCaptureWorks)
{
    platform::DnsSdClient::ServiceRef probe = nullptr;
    if (platform::systemDnsSdClient().DNSServiceRegister("_tavrel._tcp", 1, probe) == platform::dnssd::noError) {
        platform::systemDnsSdClient().DNSServiceRefDeallocate(probe);
        GTEST_SKIP() << "a DNS-SD daemon answers on this machine";
    }
    std::uint16_t port = 0;
    std::string logged;
    {
        const CapturedConsoleLog log("listener.log");
        startTelemetryListener(0, true);
        port = waitForTelemetryListener();
        logged = log.text();
    }
    ASSERT_NE(port, 0);
    ASSERT_TRUE(pump.waitUntil([&] { return !pump.calls().empty(); }));
    EXPECT_THAT(pump.calls(), ::testing::ElementsAre(::testing::StartsWith(
                                  "error $$$/tavrel/app/Log/FailedToStartNetService=Failed to start net service.")));
    EXPECT_EQ(logged, "InitDNSService failed\r\n");

    pump.handlers->calls.clear();
    const std::int32_t run = capture(port, 1);
    EXPECT_EQ(fs::file_size(captureFile(run)), makeTelemetryStream(5, 1, false).bytes.size());
}

TEST_F(ProcessListener, StartingKeepsWhatEarlierRunsLeftAndLeavesTheFilesOfOpenRuns)
{
    takeUntoldRecoveredCaptures();  // what other tests of the process left
    const fs::path folder = getTempDataDirectory();
    const fs::path stale = folder / "Telemetry 20200101T000000.kvl";
    const GeneratedStream left = makeTelemetryStream(2, 9, false);
    std::ofstream(stale, std::ios::binary).write(reinterpret_cast<const char*>(left.bytes.data()),
                                                 std::streamsize(left.bytes.size()));
    fs::create_directory(folder / "stale folder");

    startTelemetryListener(0, false);
    const std::uint16_t port = waitForTelemetryListener();
    finishStaleCaptureSweep();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(folder / "stale folder"));
    const std::vector<fs::path> recovered = takeUntoldRecoveredCaptures();
    ASSERT_EQ(recovered.size(), 1u) << "the earlier session's capture is kept";
    EXPECT_EQ(recovered[0].filename(), stale.filename());

    const std::int32_t run = capture(port, 2);
    const fs::path kept = captureFile(run);
    ASSERT_TRUE(fs::exists(kept));

    startTelemetryListener(0, false);
    const std::uint16_t again = waitForTelemetryListener();
    ASSERT_NE(again, 0);
    finishStaleCaptureSweep();
    EXPECT_TRUE(fs::exists(kept)) << "the run is still open";
    EXPECT_THAT(takeUntoldRecoveredCaptures(), ::testing::IsEmpty());
    const std::int32_t second = capture(again, 3);
    EXPECT_TRUE(fs::exists(captureFile(second)));

    shutdownCaptureSources();
    EXPECT_FALSE(fs::exists(kept)) << "closing an unsaved run removes its capture";
    EXPECT_EQ(waitForTelemetryListener(), 0) << "nothing listens after shutdown";
    FakeRuntime* none = nullptr;
    EXPECT_THROW(none = new FakeRuntime(again), boost::system::system_error);
    delete none;
}

TEST_F(ProcessListener, AnEndWithoutAskingKeepsEachUnsavedCaptureWholeAndClosingItsRunLeavesIt)
{
    takeUntoldRecoveredCaptures();
    startTelemetryListener(0, false);
    const std::uint16_t port = waitForTelemetryListener();
    const GeneratedStream stream = makeTelemetryStream(5, 4, true);
    FakeRuntime runtime(port);
    runtime.stream(stream.bytes, 4);
    std::int32_t run = -1;
    ASSERT_TRUE(pump.waitUntil([&] {
        for (const std::string& call : pump.calls())
            if (call.rfind("newRun ", 0) == 0)
                run = std::stoi(call.substr(7));
        if (run < 0)
            return false;
        RunGuard guard(static_cast<std::uint32_t>(run), false);
        return guard.run() && guard.run()->bytesWritten() == stream.bytes.size();
    })) << "the live run got every byte";

    keepUnsavedCaptures();
    const std::vector<fs::path> kept = takeUntoldRecoveredCaptures();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fs::file_size(kept[0]), stream.completeLength) << "cut after the last whole object";
    shutdownCaptureSources();
    EXPECT_TRUE(fs::exists(kept[0])) << "closing the run leaves the kept capture";
}

}
}
