// The process's listener: advertising without a DNS-SD daemon, the live-capture folder at each start, and shutdown,
// with the unsaved captures kept at an end without asking and a live capture whose claim fails kept with its run.
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/MainThreadPump.h"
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

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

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

// 20 frames, a 3D program upload longer than the decoder's pieces, 200 frames: the decoder runs short in the upload
// and waits for its bytes to double, which only the stream's end brings; every object is whole.
GeneratedStream streamWithAValueTheDecoderWaitsFor()
{
    NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
    const auto frames = [&encoder](int count) {
        for (int frame = 0; frame < count; ++frame) {
            encoder.object(".time", {"name", "delta"}).string(".enter").integer(100);
            encoder.object(".time", {"name", "delta"}).string(".qvx.frame").integer(16000);
        }
    };
    frames(20);
    valueHead(encoder, ".3d.call")
        .object("Program3D_upload", {"programId", "vertexProgram", "fragmentProgram"})
        .integer(1)
        .byteArray(std::vector<std::uint8_t>(40000, 0x5a))
        .byteArray(std::vector<std::uint8_t>(10000, 0xa5));
    frames(200);
    GeneratedStream stream{encoder.take(), 0};
    stream.completeLength = stream.bytes.size();
    return stream;
}

TEST_F(ProcessListener, AnEndWithoutAskingKeepsEachUnsavedCaptureWholeAndClosingItsRunLeavesIt)
{
    const struct {
        const char* what;
        GeneratedStream stream;
    } cases[] = {
        {"a stream that stops inside an object", makeTelemetryStream(5, 4, true)},
        {"a value the decoder still waits for, and whole objects after it", streamWithAValueTheDecoderWaitsFor()},
    };
    for (const auto& c : cases) {
        takeUntoldRecoveredCaptures();
        startTelemetryListener(0, false);
        const std::uint16_t port = waitForTelemetryListener();
        std::int32_t run = -1;
        const auto written = [&] {
            for (const std::string& call : pump.calls())
                if (call.rfind("newRun ", 0) == 0)
                    run = std::stoi(call.substr(7));
            RunGuard guard(static_cast<std::uint32_t>(std::max(run, 0)), false);
            return run >= 0 && guard.run() ? guard.run()->bytesWritten() : 0;
        };
        // Written as a runtime writes, in pieces of 4 KiB with time between them; then connected and silent.
        FakeRuntime runtime(port);
        for (std::size_t sent = 0; sent < c.stream.bytes.size();) {
            const std::size_t piece = std::min<std::size_t>(4096, c.stream.bytes.size() - sent);
            runtime.send(c.stream.bytes.data() + sent, piece);
            sent += piece;
            ASSERT_TRUE(pump.waitUntil([&] { return written() == sent; })) << c.what << ": the live run got " << sent;
        }
        pump.handlers->calls.clear();

        keepUnsavedCaptures();
        const std::vector<fs::path> kept = takeUntoldRecoveredCaptures();
        ASSERT_EQ(kept.size(), 1u) << c.what;
        EXPECT_EQ(fs::file_size(kept[0]), c.stream.completeLength) << c.what << ": kept up to its last whole object";
        shutdownCaptureSources();
        EXPECT_TRUE(fs::exists(kept[0])) << c.what << ": closing the run leaves the kept capture";
    }
}

// Every descriptor but `left` taken, under a soft limit lowered to a little above those open; all given back at the
// end.
class DescriptorsTaken {
public:
    explicit DescriptorsTaken(int left)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, highestOpen() + 64);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int descriptor; (descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken_.push_back(descriptor);
        for (int i = 0; i < left && !taken_.empty(); ++i) {
            ::close(taken_.back());
            taken_.pop_back();
        }
    }
    ~DescriptorsTaken()
    {
        for (const int descriptor : taken_)
            ::close(descriptor);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

private:
    static rlim_t highestOpen()
    {
        rlim_t highest = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd"))
            highest = std::max<rlim_t>(highest, std::stoul(entry.path().filename().string()));
        return highest;
    }

    rlimit saved_{};
    std::vector<int> taken_;
};

// A run of the process list capturing "frames", its capture opened with `descriptorsLeft` free (none: all it finds);
// its capture file.
fs::path liveCapture(int descriptorsLeft)
{
    std::uint32_t id = 0;
    {
        RunListGuard guard(true);
        id = guard.list().addRun();
    }
    RunGuard guard(id, true);
    {
        std::optional<DescriptorsTaken> taken;
        if (descriptorsLeft > 0)
            taken.emplace(descriptorsLeft);
        guard.run()->openCaptureFile(nullptr, ".kvl");
    }
    EXPECT_TRUE(guard.run()->hasCaptureStream()) << "the capture goes on";
    guard.run()->write("frames", 6);
    return guard.run()->path();
}

// Out of descriptors, the capture file is made but its claim is not: the run captures on, the failure is told once,
// and the sweep of a listener restarted (a port changed in Preferences) leaves the capture with its run. The
// sanitizers check each kind of object once, with descriptors of their own: a capture claimed and a report made
// first run that code while descriptors are left.
TEST_F(ProcessListener, ALiveCaptureWhoseClaimCannotBeTakenIsToldAndStaysWithItsRunThroughARestart)
{
    takeUntoldRecoveredCaptures();
    const CapturedConsoleLog log("claim.log");
    const fs::path claimed = liveCapture(0);
    postErrorText(-1, "before");
    ASSERT_TRUE(pump.waitUntil([&] { return !pump.calls().empty(); }));
    pump.handlers->calls.clear();
    const fs::path capture = liveCapture(1);
    const std::string told = "error $$$/tavrel/app/Telemetry/CaptureClaimFailed=";
    ASSERT_TRUE(pump.waitUntil([&] { return !pump.calls().empty(); }));
    EXPECT_THAT(pump.calls(), ::testing::ElementsAre(::testing::StartsWith(told))) << "told once, for the second";
    EXPECT_THAT(log.text(), ::testing::HasSubstr(": cannot claim the capture file " + capture.string()
                                                 + ": Too many open files"));

    startTelemetryListener(0, false);
    ASSERT_NE(waitForTelemetryListener(), 0);
    finishStaleCaptureSweep();
    EXPECT_TRUE(fs::exists(capture)) << "left with its run";
    EXPECT_TRUE(fs::exists(claimed));
    EXPECT_THAT(takeUntoldRecoveredCaptures(), ::testing::IsEmpty());
}

}
}
