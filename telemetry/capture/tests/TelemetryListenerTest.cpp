// The process's listener: advertising without a DNS-SD daemon, the live-capture folder at each start, live runs showing
// what has arrived and keeping it at each end (the unsaved captures kept at an end without asking, a cut one with the
// record of what it holds), and shutdown, with a live capture whose claim fails kept with its run.
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/CaptureLossRecord.h"
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/RecoveredCaptures.h"
#include "telemetry/capture/StaleCaptureFiles.h"
#include "telemetry/capture/TelemetryListener.h"
#include "telemetry/capture/Worker.h"
#include "telemetry/capture/tests/support/CapturedConsoleLog.h"
#include "telemetry/capture/tests/support/FakeRuntime.h"
#include "telemetry/capture/tests/support/LiveHeap.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"
#include "telemetry/capture/tests/support/TelemetryStreams.h"
#include "telemetry/database/RunList.h"
#include "telemetry/decoding/tests/support/DecodedRun.h"

#include "platform/dnssd/DnsSdClient.h"
#include "platform/fileops/tests/support/FileSizeLimit.h"

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace telemetry::testing {
namespace {

namespace fs = std::filesystem;

class ProcessListener : public ::testing::Test {
protected:
    ~ProcessListener() override
    {
        setDataLimit(defaultDataLimit);
        setMemoryLimit(defaultMemoryLimit);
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
    EXPECT_TRUE(fs::exists(captureLossRecordPath(kept))) << "the room of its record stays with it";
    EXPECT_THAT(takeUntoldRecoveredCaptures(), ::testing::IsEmpty());
    const std::int32_t second = capture(again, 3);
    EXPECT_TRUE(fs::exists(captureFile(second)));

    shutdownCaptureSources();
    EXPECT_FALSE(fs::exists(kept)) << "closing an unsaved run removes its capture";
    EXPECT_FALSE(fs::exists(captureLossRecordPath(kept))) << "and the room of its record";
    EXPECT_EQ(waitForTelemetryListener(), 0) << "nothing listens after shutdown";
    FakeRuntime* none = nullptr;
    EXPECT_THROW(none = new FakeRuntime(again), boost::system::system_error);
    delete none;
}

// How a live run ends: without asking (a logout), or by the program's own stop: the session's stop button, the file
// size limit, the memory limit.
enum class End { withoutAsking, stopButton, fileSizeLimit, memoryLimit };

GeneratedStream programUploadAmongFrames()
{
    GeneratedStream stream{programUploadStream(), 0};
    stream.completeLength = stream.bytes.size();
    return stream;
}

std::vector<std::uint8_t> moreFrames(int count)
{
    NoltStreamEncoder encoder;
    for (int frame = 0; frame < count; ++frame) {
        timeMetric(encoder, ".enter", 100);
        timeMetric(encoder, ".qvx.frame", 16000);
    }
    return encoder.take();
}

// The frame entries of the stream's whole values.
std::int32_t framesOf(const std::vector<std::uint8_t>& bytes)
{
    DecodedRun decoded;
    decoded.feed(bytes);
    return decoded.database.getFrameCount();
}

std::int32_t framesOf(std::int32_t run)
{
    RunGuard guard(static_cast<std::uint32_t>(run), false);
    return guard.run() ? guard.run()->database->getFrameCount() : -1;
}

bool isActive(std::int32_t run)
{
    RunGuard guard(static_cast<std::uint32_t>(run), false);
    return guard.run() && guard.run()->isActive();
}

std::uint64_t bytesWritten(std::int32_t run)
{
    RunGuard guard(static_cast<std::uint32_t>(run), false);
    return guard.run() ? guard.run()->bytesWritten() : 0;
}

// A runtime writes the stream in pieces of 4 KiB and stays connected, silent: the session shows every whole value
// received without more input (with a value that ran short twice among them, a 3D program upload). An end without
// asking keeps the capture up to its last whole object; the program's own stop leaves the session with every whole
// value received, and the run counts as active until then, as the session's scripts stop updating a run that is not.
TEST_F(ProcessListener, EachEndOfALiveRunKeepsEveryWholeValueReceived)
{
    const struct {
        const char* what;
        GeneratedStream stream;
        End end;
    } cases[] = {
        {"a stream that stops inside an object, ended without asking", makeTelemetryStream(5, 4, true),
         End::withoutAsking},
        {"a program upload, ended without asking", programUploadAmongFrames(), End::withoutAsking},
        {"a program upload, stopped by the session's button", programUploadAmongFrames(), End::stopButton},
        {"a program upload, stopped at the file size limit", programUploadAmongFrames(), End::fileSizeLimit},
        {"a program upload, stopped over the memory limit", programUploadAmongFrames(), End::memoryLimit},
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
            return run >= 0 ? bytesWritten(run) : 0;
        };
        // Written as a runtime writes, in pieces of 4 KiB with time between them; then connected and silent.
        FakeRuntime runtime(port);
        for (std::size_t sent = 0; sent < c.stream.bytes.size();) {
            const std::size_t piece = std::min<std::size_t>(4096, c.stream.bytes.size() - sent);
            runtime.send(c.stream.bytes.data() + sent, piece);
            sent += piece;
            ASSERT_TRUE(pump.waitUntil([&] { return written() == sent; })) << c.what << ": the live run got " << sent;
        }
        const std::int32_t whole = framesOf(c.stream.bytes);
        ASSERT_TRUE(pump.waitUntil([&] { return framesOf(run) == whole; }))
            << c.what << ": the live run shows " << framesOf(run) << " frame entries of " << whole;
        pump.handlers->calls.clear();

        if (c.end == End::withoutAsking) {
            keepUnsavedCaptures();
            const std::vector<fs::path> kept = takeUntoldRecoveredCaptures();
            ASSERT_EQ(kept.size(), 1u) << c.what;
            EXPECT_EQ(fs::file_size(kept[0]), c.stream.completeLength) << c.what << ": kept up to its last whole object";
            shutdownCaptureSources();
            EXPECT_TRUE(fs::exists(kept[0])) << c.what << ": closing the run leaves the kept capture";
            continue;
        }
        std::vector<std::uint8_t> sent = c.stream.bytes;
        const auto sendMore = [&](const std::vector<std::uint8_t>& more) {
            sent.insert(sent.end(), more.begin(), more.end());
            return std::thread([&runtime, more] {
                try {
                    runtime.send(more.data(), more.size());
                } catch (const std::exception&) {
                    // the profiler closed the connection
                }
            });
        };
        std::thread sender;
        if (c.end == End::stopButton) {
            RunGuard guard(static_cast<std::uint32_t>(run), true);  // as the scripts stop it, under the run's lock
            guard.run()->stop();
            EXPECT_TRUE(guard.run()->isActive()) << c.what << ": active until what it received is decoded";
        } else if (c.end == End::fileSizeLimit) {
            setDataLimit(sent.size());
            sender = sendMore(moreFrames(1));
            EXPECT_TRUE(pump.waitFor("event " + std::to_string(run) + " sizeLimitReached none")) << c.what;
        } else {
            setMemoryLimit(0);
            sender = sendMore(moreFrames(100000));
            EXPECT_TRUE(pump.waitFor("event " + std::to_string(run) + " memoryLimitReached_LoadingStopped none"))
                << c.what;
        }
        ASSERT_TRUE(pump.waitUntil([&] { return !isActive(run); })) << c.what;
        const std::uint64_t received = bytesWritten(run);
        EXPECT_GE(received, c.stream.bytes.size()) << c.what;
        EXPECT_EQ(framesOf(run), framesOf({sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(received)}))
            << c.what << ": every whole value received is in the session";
        if (sender.joinable())
            sender.join();
        setDataLimit(defaultDataLimit);
        setMemoryLimit(defaultMemoryLimit);
        shutdownCaptureSources();
    }
}

// A capture that writing could not keep whole (a file size limit here, as a full temporary folder cuts it) has the
// record of its cut beside it while its run goes on receiving, true at each moment, as a kill would leave it; kept at
// an end without asking, it goes with it. The record tells the bytes and frames that loading the capture gives, of
// all the bytes and frames its run received.
TEST_F(ProcessListener, ACaptureCutByAFailedWriteIsKeptWithWhatItHoldsOfWhatItsRunReceived)
{
    takeUntoldRecoveredCaptures();
    startTelemetryListener(0, false);
    const std::uint16_t port = waitForTelemetryListener();
    const GeneratedStream stream = makeTelemetryStream(400, 6, false);
    std::int32_t run = -1;
    const auto received = [&] {
        for (const std::string& call : pump.calls())
            if (call.rfind("newRun ", 0) == 0)
                run = std::stoi(call.substr(7));
        RunGuard guard(static_cast<std::uint32_t>(std::max(run, 0)), false);
        const std::optional<CaptureLoss> loss = run >= 0 && guard.run() ? guard.run()->captureLoss() : std::nullopt;
        return loss ? loss->bytesReceived : 0;
    };
    const auto expectTrueRecord = [&](const fs::path& capture) {
        const std::optional<CaptureLoss> record = readCaptureLossRecord(capture);
        ASSERT_TRUE(record) << "no record beside " << capture;
        std::ifstream in(capture, std::ios::binary);
        DecodedRun loaded;
        loaded.feed(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
        EXPECT_EQ(record->fileBytes, fs::file_size(capture));
        EXPECT_LE(record->fileBytes, stream.bytes.size() / 3);
        EXPECT_EQ(record->bytesKept, loaded.consumed);
        EXPECT_EQ(record->framesKept, loaded.database.getShownFrameCount());
        EXPECT_EQ(record->bytesReceived, stream.bytes.size());
        RunGuard guard(static_cast<std::uint32_t>(run), false);
        ASSERT_NE(guard.run(), nullptr);
        EXPECT_EQ(record->framesReceived, guard.run()->database->getShownFrameCount());
        EXPECT_GT(record->framesKept, 0);
        EXPECT_LT(record->framesKept, record->framesReceived);
    };
    {
        const platform::testing::FileSizeLimit limit(stream.bytes.size() / 3);
        FakeRuntime runtime(port);
        runtime.stream(stream.bytes, 6, 1000);
        ASSERT_TRUE(pump.waitUntil([&] { return received() == stream.bytes.size(); })) << "received " << received();
        const fs::path live = captureFile(run);
        ASSERT_TRUE(pump.waitUntil([&] {
            const std::optional<CaptureLoss> record = readCaptureLossRecord(live);
            return record && record->bytesReceived == stream.bytes.size();
        })) << "no record of all received beside the live capture " << live;
        {
            SCOPED_TRACE("beside the live capture");
            expectTrueRecord(live);
        }
        keepUnsavedCaptures();
    }
    const std::vector<fs::path> kept = takeUntoldRecoveredCaptures();
    ASSERT_EQ(kept.size(), 1u);
    {
        SCOPED_TRACE("beside the kept capture");
        expectTrueRecord(kept[0]);
    }
    shutdownCaptureSources();
    EXPECT_TRUE(readCaptureLossRecord(kept[0])) << "closing the run leaves the record with the capture";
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


// What peers send before they end a connection that never holds a frame.
std::vector<std::string> framelessEndings()
{
    const auto text = [](const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    const std::string version = text(versionObject());
    const std::size_t frame = versionAndFrames(1).frames.size();
    return {version,                                   // the opening of a stream, and no more
            text(versionAndTrailingBytes(1)),          // a byte after it
            text(versionAndTrailingBytes(frame / 2)),  // half a frame after it
            "",                                        // nothing
            version.substr(0, 11),                     // part of the opening
            "*MC1*",                                   // a configuration request
            "GET / HTTP/1.1\r\n\r\n",                  // no telemetry
            text(versionObject("99,0"))};              // a version the program does not read
}

// One peer's connection: it sends the ending, closes its side and reads until the program ends the connection.
bool endedByTheProgram(boost::asio::io_context& io, std::uint16_t port, const std::string& ending)
{
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect({boost::asio::ip::address_v4::loopback(), port}, error);
    const timeval patience{20, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    if (!error)
        boost::asio::write(socket, boost::asio::buffer(ending), error);
    if (!error)
        socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, error);
    std::string answer;
    boost::asio::read(socket, boost::asio::dynamic_buffer(answer), error);
    return error == boost::asio::error::eof || error == boost::asio::error::connection_reset;
}

// `connections` frameless connections from `clients` peers at once, each ending chosen at random, while the test's
// thread drains the pump as the main thread does (a configuration request waits for its answer). Answers how many
// connections the program did not end.
int churn(PumpRecorder& pump, std::uint16_t port, int connections, unsigned seed, int clients = 4)
{
    const std::vector<std::string> endings = framelessEndings();
    std::atomic<int> unended{0};
    std::atomic<int> done{0};
    std::vector<std::thread> peers;
    for (int client = 0; client < clients; ++client)
        peers.emplace_back([&, client] {
            std::mt19937 random(seed + static_cast<unsigned>(client));
            std::uniform_int_distribution<std::size_t> pick(0, endings.size() - 1);
            boost::asio::io_context io;
            for (int i = client; i < connections; i += clients)
                if (!endedByTheProgram(io, port, endings[pick(random)]))
                    ++unended;
            ++done;
        });
    pump.waitUntil([&] { return done == clients; }, std::chrono::minutes(5));
    for (std::thread& peer : peers)
        peer.join();
    return unended;
}

// The live heap once every connection has ended and the pump is drained, the recorded calls let go.
std::size_t settledHeap(PumpRecorder& pump)
{
    EXPECT_TRUE(Worker::waitForAllConnections(std::chrono::seconds(30)));
    pump.waitUntil([] { return true; });
    std::vector<std::string>().swap(pump.handlers->calls);
    return liveHeapBytes();
}

// Connections that end without a frame, in every way a peer may end them, give back everything they took: after a
// warm-up, thousands more leave the live heap within a few bytes a connection of where it was.
TEST_F(ProcessListener, ConnectionsEndingWithoutAFrameGiveBackAllTheyTook)
{
    constexpr int warmUp = 200;
    constexpr int measured = 1500;
    constexpr std::size_t bytesPerConnection = 16;
    startTelemetryListener(0, false);
    const std::uint16_t port = waitForTelemetryListener();
    ASSERT_NE(port, 0);
    ASSERT_EQ(churn(pump, port, warmUp, 1), 0);
    const std::size_t before = settledHeap(pump);
    ASSERT_EQ(churn(pump, port, measured, 2), 0) << "every connection is ended by the program";
    const std::size_t after = settledHeap(pump);
    const double perConnection = (double(after) - double(before)) / measured;
    EXPECT_LT(perConnection, double(bytesPerConnection))
        << "live heap " << before << " bytes before " << measured << " connections, " << after << " after";
    std::cout << "live heap " << before << " bytes before " << measured << " connections, " << after << " after: "
              << perConnection << " bytes a connection\n";
}

}
}
