// Runtime connections end to end over 127.0.0.1: streams, configuration requests, rejections, commands and limits.
#include "telemetry/capture/FirstFrame.h"
#include "telemetry/capture/Folders.h"
#include "telemetry/capture/StreamSignature.h"
#include "telemetry/capture/TelemetryLogging.h"
#include "telemetry/capture/tests/support/CaptureFixture.h"
#include "telemetry/capture/tests/support/FakeRuntime.h"
#include "telemetry/capture/tests/support/TelemetryStreams.h"

#include <boost/asio/ip/udp.hpp>

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace telemetry::testing {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Connects fake runtimes to the fixture's server over real sockets and checks what comes out: the
// bytes in the capture file, the decoded database and the events recorded by the pump. A test
// usually sends, takes the run's id from waitForNewRun, and waits for the run's end before it
// compares the capture. Waiting also drains the pump on the test's thread, so a peer that has to
// read or send meanwhile does so on a thread of its own. RunGuard and RunListGuard are held in
// short scopes, so no lock is kept while a test waits for the worker.
class Connection : public CaptureFixture {};

TEST_F(Connection, StreamInRandomBlocksIsCapturedUpToTheLastCompleteObject)
{
    const GeneratedStream stream = makeTelemetryStream(40, 1);
    {
        FakeRuntime runtime(port);
        runtime.stream(stream.bytes, 7, 64);
    }
    // The inner scope has destroyed the runtime by now, so the connection is over and the run can
    // reach its end.
    const std::int32_t run = pump.waitForNewRun();
    ASSERT_TRUE(waitForEnd(run));

    EXPECT_EQ(captureOf(run), prefix(stream.bytes, stream.completeLength));
    // The reference is decoded from all the bytes sent, not from the kept prefix, so values after
    // the last whole object in the file must have reached the database too.
    EXPECT_EQ(dumpOf(run), referenceDumpOf(stream.bytes, run));
    EXPECT_NE(dumpOf(run).find(", main, tick\n"), std::string::npos) << "the sample after the last frame entry";
    RunGuard guard(static_cast<std::uint32_t>(run), false);
    ASSERT_NE(guard.run(), nullptr) << "the run stays for the scripts";
    EXPECT_GE(guard.run()->database->getFrameCount(), 39) << "every complete frame";
    EXPECT_FALSE(guard.run()->isActive());
    EXPECT_FALSE(guard.run()->hasCaptureStream());
    EXPECT_EQ(guard.run()->builder, nullptr);
    EXPECT_EQ(pump.count("newRun " + std::to_string(run)), 1u);
    EXPECT_GE(pump.count("event " + std::to_string(run) + " statusChange none"), 1u) << "the version status";
}

TEST_F(Connection, SignatureSplitOverSeveralReadsStartsTheStream)
{
    const GeneratedStream stream = makeTelemetryStream(3, 2, false);
    // Each list holds offsets into the stream, not piece lengths: {3, 6} sends bytes 0 to 2, then
    // 3 to 5, then the rest from 6. No cut goes past 7, and seven bytes are not yet a whole
    // signature.
    for (const std::vector<std::size_t>& cuts : {std::vector<std::size_t>{1}, {3, 6}, {7}, {1, 2, 3, 4, 5, 6, 7}}) {
        FakeRuntime runtime(port);
        std::size_t sent = 0;
        for (std::size_t cut : cuts) {
            runtime.send(stream.bytes.data() + sent, cut - sent);
            sent = cut;
            // The pause lets the piece be read by itself; without it TCP could join the pieces and
            // the split would go untested.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        runtime.send(stream.bytes.data() + sent, stream.bytes.size() - sent);
        runtime.close();
        const std::int32_t run = pump.waitForNewRun();
        ASSERT_TRUE(waitForEnd(run));
        EXPECT_EQ(captureOf(run), stream.bytes) << "cut after " << cuts.size() << " pieces";
    }
    EXPECT_THAT(pump.calls(), Not(Contains(::testing::HasSubstr("unparsable"))));
}

// An opening that must be turned down, sent piece by piece. Which side has to close depends on
// whether the bytes could still grow into something valid: "*MC" could become a request, while
// "*MC2*" cannot.
struct RejectedStart {
    const char* what;
    std::vector<std::string> pieces;
    bool runtimeCloses;  // else the profiler ends the connection as soon as it has seen enough
};

TEST_F(Connection, ConnectionsThatAreNoTelemetryStreamEndWithoutARun)
{
    const std::string signature(reinterpret_cast<const char*>(telemetryStreamSignature.data()), telemetryStreamSignature.size());
    const RejectedStart cases[] = {
        {"http", {"GET / HTTP/1.1\r\n\r\n"}, false},
        {"seven signature bytes", {signature.substr(0, 7)}, true},
        {"signature then other", {signature.substr(0, 4), "XXXXXXXX"}, false},
        {"half a request", {"*MC"}, true},
        {"wrong request", {"*MC2*"}, false},
    };
    for (const RejectedStart& c : cases) {
        // Starts the record afresh, so that the count of one call below speaks for this case
        // alone.
        pump.handlers->calls.clear();
        FakeRuntime runtime(port);
        for (const std::string& piece : c.pieces) {
            runtime.send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (c.runtimeCloses)
            runtime.close();
        else
            EXPECT_EQ(runtime.readToEnd(), "") << c.what << ": the profiler ends the connection";
        // The id -1 stands in the event because no run exists that it could belong to.
        ASSERT_TRUE(pump.waitFor("event -1 unparsableTelemetryData none")) << c.what;
        EXPECT_EQ(pump.calls().size(), 1u) << c.what << ": no run was made for it";
    }
}

TEST_F(Connection, ClientConfigurationRequestIsAnsweredWithTheScriptsText)
{
    pump.handlers->clientConfiguration = "Version = 1\nTelemetryPassword = secret,Password\nCPUCapture = true\n";
    // The second form splits the request over three sends and adds bytes behind its closing star;
    // the answer must be the same as for the request in one piece.
    for (const std::vector<std::string>& pieces : {std::vector<std::string>{"*MC1*"}, {"*M", "C1", "*trailing"}}) {
        pump.handlers->calls.clear();
        FakeRuntime runtime(port);
        for (const std::string& piece : pieces) {
            runtime.send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::string answer;
        // The answer comes from the handler, which runs while this thread drains the pump in
        // waitFor. Reading on this thread first would block it and the answer would never be made.
        std::thread reader([&] { answer = runtime.readToEnd(); });
        ASSERT_TRUE(pump.waitFor("clientConfig"));
        // Joined before the comparison, as the reader writes the answer without a lock.
        reader.join();
        EXPECT_EQ(answer, pump.handlers->clientConfiguration) << "a peer on this machine gets all of it";
        // The list cannot be empty here, since clientConfig is already recorded, so back() is
        // valid.
        ASSERT_TRUE(pump.waitUntil([&] { return pump.calls().back().find("activityChange") != std::string::npos; }));
        EXPECT_EQ(pump.count("clientConfig"), 1u);
        EXPECT_THAT(pump.calls(), Not(Contains(::testing::StartsWith("newRun"))));
        // "event " is six characters long, so the text from position 6 starts with the id, and
        // stoi stops at the space after it: "event 12 activityChange none" gives 12. That run must
        // be closed again once the request is served.
        EXPECT_FALSE(isOpen(std::stoi(pump.calls().back().substr(6))));
    }
}

TEST_F(Connection, AnEmptyConfigurationEndsTheRequestWithoutAnAnswer)
{
    FakeRuntime runtime(port);
    runtime.send("*MC1*");
    // A start value that no answer has, so the comparison with an empty text shows that the reader
    // really ran to the end of the connection.
    std::string answer = "unset";
    std::thread reader([&] { answer = runtime.readToEnd(); });
    ASSERT_TRUE(pump.waitFor("clientConfig"));
    reader.join();
    EXPECT_EQ(answer, "");
}

// A local address other than loopback, if this machine has a route anywhere.
std::optional<boost::asio::ip::address> outwardAddress()
{
    boost::asio::io_context io;
    boost::asio::ip::udp::socket probe(io);
    boost::system::error_code error;
    probe.open(boost::asio::ip::udp::v4(), error);
    // Connecting a UDP socket sends no packet; it makes the system choose a route, and with it the
    // local address read below. No peer has to exist.
    if (!error)
        probe.connect({boost::asio::ip::make_address_v4("192.0.2.1"), 9}, error);
    if (error)
        return std::nullopt;
    const auto local = probe.local_endpoint(error).address();
    // Loopback or an unspecified address would not make the peer look like one from another
    // interface, so both count as having none.
    if (error || local.is_loopback() || local.is_unspecified())
        return std::nullopt;
    return local;
}

TEST_F(Connection, APeerOnAnotherInterfaceNeverGetsThePassword)
{
    const auto address = outwardAddress();
    if (!address)
        GTEST_SKIP() << "no interface besides loopback";
    pump.handlers->clientConfiguration = "Version = 1\nTelemetryPassword = secret,Password\nCPUCapture = true\n";
    // The connection stays on this machine but goes through its outward address, so the profiler
    // sees a peer that is not loopback.
    FakeRuntime runtime(port, *address);
    runtime.send("*MC1*");
    std::string answer;
    std::thread reader([&] { answer = runtime.readToEnd(); });
    ASSERT_TRUE(pump.waitFor("clientConfig"));
    reader.join();
    // The whole password line is gone, including the part after the comma, and the lines around it
    // are unchanged.
    EXPECT_EQ(answer, "Version = 1\nCPUCapture = true\n");
}

// Every debug metric log written under the user's folder, one after the other.
std::string metricLogs()
{
    std::string text;
    // The order in which the directory is walked is unspecified, so callers can search the joined
    // text but not rely on which log comes first.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(getUserDirectory()))
        if (entry.path().extension() == ".txt") {
            std::ifstream in(entry.path());
            std::stringstream content;
            content << in.rdbuf();
            text += content.str();
        }
    return text;
}

TEST_F(Connection, QueuedCommandsReachTheRuntimeAsRequestsAfterItsNextBlock)
{
    const GeneratedStream stream = makeTelemetryStream(2, 3, false);
    enableTelemetryLogging();
    FakeRuntime runtime(port);
    runtime.send(stream.bytes.data(), stream.bytes.size());
    const std::int32_t run = pump.waitForNewRun();

    // Shared ownership lets the test keep the stream object after the guard is gone, and even
    // after the connection has ended, when it must still answer that it is inactive.
    std::shared_ptr<ITelemetryInputStream> source;
    {
        RunGuard guard(static_cast<std::uint32_t>(run), false);
        ASSERT_NE(guard.run(), nullptr);
        source = guard.run()->inputStream();
    }
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isActive());
    // True means that the command was queued. It goes out only when the worker has handled another
    // block from the runtime, which is why one more byte is sent below.
    EXPECT_TRUE(source->sendCommand(".player.pause", std::nullopt));
    EXPECT_TRUE(source->sendCommand(".tlm.category.enable", std::string_view("sampler")));

    NoltStreamEncoder expected;
    // A command without an argument carries the integer 0 as its params, one with an argument
    // carries the string; the id is 0 in both.
    expected.object(".request", {"method", "params", "id"}).string(".player.pause").integer(0).integer(0);
    expected.object(".request", {"method", "params", "id"}).string(".tlm.category.enable").string("sampler").integer(0);

    runtime.send(stream.bytes.data() + 8, 1);  // a next block (it breaks the stream, which does not matter)
    // Reads exactly the expected length, because the connection stays open and a read to its end
    // would not return.
    EXPECT_EQ(runtime.read(expected.size()), expected.bytes());

    runtime.close();
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_FALSE(source->isActive());
    EXPECT_FALSE(source->sendCommand(".player.resume", std::nullopt)) << "nobody would send it";
    // Logging is switched off before the files are read, and it must not stay on for the tests
    // that follow.
    disableTelemetryLogging();
    const std::string logged = metricLogs();
    EXPECT_THAT(logged, ::testing::HasSubstr("{debug= \"sending command .player.pause()\"},"));
    EXPECT_THAT(logged, ::testing::HasSubstr("{debug= \"sending command .tlm.category.enable(sampler)\"},"));
}

TEST_F(Connection, UndecodableDataEndsTheConnectionWithOneEvent)
{
    GeneratedStream stream = makeTelemetryStream(5, 4, false);
    // The boundary between valid and undecodable bytes; the capture must end exactly here.
    const std::size_t good = stream.bytes.size();
    stream.bytes.insert(stream.bytes.end(), {0x06, 0x7E});  // a reference to string 63, never sent
    FakeRuntime runtime(port);
    runtime.send(stream.bytes.data(), good);
    const std::int32_t run = pump.waitForNewRun();
    // Decoded as a piece of its own: written to the capture, and decoded under the same hold of the run's lock.
    ASSERT_TRUE(pump.waitUntil([&] {
        RunGuard guard(static_cast<std::uint32_t>(run), false);
        return guard.run() && guard.run()->bytesWritten() == good;
    }));
    runtime.send(stream.bytes.data() + good, stream.bytes.size() - good);
    EXPECT_EQ(runtime.readToEnd(), "") << "the profiler ends the connection while the runtime idles";
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(pump.count("event " + std::to_string(run) + " unparsableTelemetryData none"), 1u);
    // The two bad bytes were received but must not be in the file, which therefore still loads as
    // a whole.
    EXPECT_EQ(captureOf(run), prefix(stream.bytes, good));
    EXPECT_THAT(pump.calls(), Not(Contains("seriousError")));
}

TEST_F(Connection, AStreamOfAnUnsupportedVersionEndsWithTheMismatchEvent)
{
    NoltStreamEncoder encoder;
    encoder.object(".value", {"name", "value"}).string(".tlm.version").string("4,0");
    encoder.object(".time", {"name", "delta"}).string(".enter").integer(100);
    FakeRuntime runtime(port);
    runtime.send(encoder.bytes().data(), encoder.size());
    // A run appears although its version is refused: the signature alone starts it, and the
    // version is only found when the stream is decoded.
    const std::int32_t run = pump.waitForNewRun();
    EXPECT_EQ(runtime.readToEnd(), "");
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_EQ(pump.count("event " + std::to_string(run) + " telemetryStreamOpenVersionMismatch false"), 1u);
}

TEST_F(Connection, ClosingTheRunEndsAnIdleConnectionQuietly)
{
    const GeneratedStream stream = makeTelemetryStream(2, 5, false);
    FakeRuntime runtime(port);
    runtime.send(stream.bytes.data(), stream.bytes.size());
    const std::int32_t run = pump.waitForNewRun();
    {
        // The runtime sends nothing more, so only closing the run can end the connection. The
        // guard's scope ends before the waiting starts, which frees the list's lock.
        RunListGuard guard(true);
        guard.list().closeRun(static_cast<std::uint32_t>(run));
    }
    EXPECT_EQ(runtime.readToEnd(), "");
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_THAT(pump.calls(), Not(Contains("seriousError")));
    // The activity change comes last, so whoever reacts to it finds the run already at its end.
    EXPECT_EQ(pump.calls().back(), "event " + std::to_string(run) + " activityChange none");
}

// A connection that ends before it has sent a whole frame leaves nothing to look at: its run is closed, which gives
// back its database and removes its capture, and the scripts are told to let its row go. One that sent a frame stays.
TEST_F(Connection, ARunWhoseConnectionEndsWithoutAFrameIsLetGo)
{
    for (const TrailingBytes& k : trailingByteCases()) {
        const std::vector<std::uint8_t> sent = versionAndTrailingBytes(k.count);
        FakeRuntime runtime(port);
        runtime.send(sent.data(), sent.size());
        const std::int32_t run = pump.waitForNewRun();
        // Taken while the connection is open, since a run that is let go can no longer be asked
        // for its path. If the lookup failed, the path would be empty and the check for an
        // existing file would fail in the case with a whole frame.
        const std::filesystem::path capture = [run] {
            RunGuard guard(static_cast<std::uint32_t>(run), false);
            return guard.run() ? guard.run()->path() : std::filesystem::path();
        }();
        runtime.close();
        ASSERT_TRUE(waitForEnd(run)) << k.what;
        const std::string letGo = "event " + std::to_string(run) + " endedWithoutFrame none";
        EXPECT_EQ(isOpen(run), k.wholeFrame) << k.what;
        EXPECT_EQ(std::filesystem::exists(capture), k.wholeFrame) << k.what << ": " << capture;
        // The event is expected exactly when the run is gone; a run that stays must not be
        // announced as let go.
        EXPECT_EQ(pump.count(letGo), k.wholeFrame ? 0u : 1u) << k.what;
    }
}

// What the listener counts for a connection it hands on covers what the connection opens: its socket and the
// descriptors counted for it.
TEST_F(Connection, AServedConnectionOpensNoMoreDescriptorsThanTheListenerCountsForIt)
{
    const auto open = [] {
        // Counts the process's descriptors on Linux. The one opened to list the directory is
        // included each time, so it cancels out in the differences below.
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                      std::filesystem::directory_iterator()));
    };
    constexpr std::size_t connections = 8;
    // One whole frame takes each connection out of the number that the listener limits for sending
    // none, so all eight are served at once.
    const std::vector<std::uint8_t> sent = versionAndTrailingBytes(versionAndFrames(1).frames.size());
    // What the runtimes of the test take themselves, measured against a port where nobody serves them.
    boost::asio::io_context io;
    // Port 0 lets the system pick a free one. The acceptor listens but never accepts, so
    // connecting succeeds from the backlog and costs descriptors on the runtimes' side only.
    boost::asio::ip::tcp::acceptor nobody(io, {boost::asio::ip::address_v4::loopback(), 0});
    std::size_t before = open();
    std::vector<std::unique_ptr<FakeRuntime>> runtimes;
    for (std::size_t i = 0; i < connections; ++i)
        runtimes.push_back(std::make_unique<FakeRuntime>(nobody.local_endpoint().port()));
    const std::size_t theirs = open() - before;
    // Closes the runtimes of the first measurement before the new baseline is taken, or they would
    // be counted in it.
    runtimes.clear();

    before = open();
    for (std::size_t i = 0; i < connections; ++i) {
        runtimes.push_back(std::make_unique<FakeRuntime>(port));
        runtimes.back()->send(sent.data(), sent.size());
        // Once its run exists, the connection has been handed on, so its descriptors are in the
        // count below.
        pump.waitForNewRun();
    }
    // One for the socket, and the rest as the listener's limits count them. With 8 connections the
    // growth, less what the runtimes hold themselves, may be at most 8 times this number.
    const std::size_t counted = 1 + static_cast<std::size_t>(PendingConnectionLimits{}.descriptorsPerConnection);
    EXPECT_LE(open() - before - theirs, connections * counted);
}

TEST_F(Connection, DataBeyondTheLimitEndsTheConnection)
{
    setDataLimit(5000);
    const GeneratedStream stream = makeTelemetryStream(80000, 6, false);
    // Makes sure the stream is far larger than the limit of 5000, so that it cannot end by itself
    // before the limit acts.
    ASSERT_GT(stream.bytes.size(), 2000000u);
    FakeRuntime runtime(port);
    // Sending may block once the profiler stops reading, and it throws when the connection is
    // closed. On its own thread it cannot keep this one from draining the pump.
    std::thread sender([&] {
        try {
            runtime.stream(stream.bytes, 3, 1000);
        } catch (const std::exception&) {
            // the profiler closed the connection
        }
    });
    const std::int32_t run = pump.waitForNewRun();
    EXPECT_TRUE(waitForEvent(run, "sizeLimitReached"));
    EXPECT_TRUE(waitForEnd(run));
    sender.join();
    const std::vector<std::uint8_t> capture = captureOf(run);
    EXPECT_GT(capture.size(), 4000u);
    EXPECT_LT(capture.size(), stream.bytes.size());
    // What was kept is an unbroken beginning of the stream, with nothing skipped or repeated where
    // the limit cut it.
    EXPECT_EQ(capture, prefix(stream.bytes, capture.size()));
}

TEST_F(Connection, OverTheMemoryLimitLoadingStopsAtTheNextCheck)
{
    const GeneratedStream stream = makeTelemetryStream(80000, 7, false);
    FakeRuntime runtime(port);
    const std::size_t opening = versionObject().size();
    // Only the version goes out first, so the run exists before the limit drops; the stream then
    // continues right behind these bytes, without a second signature.
    runtime.send(stream.bytes.data(), opening);
    const std::int32_t run = pump.waitForNewRun();
    // With a limit of 0 the first check already finds too much memory in use, so the size of the
    // capture shows when that check was made.
    setMemoryLimit(0);
    std::thread sender([&] {
        try {
            runtime.stream(std::vector<std::uint8_t>(stream.bytes.begin() + opening, stream.bytes.end()), 4, 1000);
        } catch (const std::exception&) {
            // the profiler closed the connection
        }
    });
    EXPECT_TRUE(waitForEvent(run, "memoryLimitReached_LoadingStopped"));
    EXPECT_TRUE(waitForEnd(run));
    sender.join();
    const std::size_t captured = captureOf(run).size();
    EXPECT_GT(captured, 1000000u) << "the first check comes after a million bytes";
    EXPECT_LT(captured, stream.bytes.size());
}

TEST_F(Connection, TheDataRateIsReportedAsStatusWhileDataArrives)
{
    const GeneratedStream stream = makeTelemetryStream(400, 8, false);
    FakeRuntime runtime(port);
    const std::size_t opening = versionObject().size();
    runtime.send(stream.bytes.data(), opening);
    const std::int32_t run = pump.waitForNewRun();
    const auto start = std::chrono::steady_clock::now();
    // Sixteen blocks with 250 ms after each take at least 4 s, which is longer than the 3 s
    // between two reports, so a rate must appear. A remainder of the division goes out as one
    // short block more, which is what the min below is for.
    const std::size_t block = (stream.bytes.size() - opening) / 16;
    for (std::size_t sent = opening; sent < stream.bytes.size(); sent += block) {
        runtime.send(stream.bytes.data() + sent, std::min(block, stream.bytes.size() - sent));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    StatusValue rate;
    {
        RunGuard guard(static_cast<std::uint32_t>(run), false);
        ASSERT_NE(guard.run(), nullptr);
        TelemetryDataBase& database = *guard.run()->database;
        // Read while the runtime is still connected, as the rate belongs to a live run.
        rate = database.targetAppStatus[internString(database.strings, "bytesPerSecond")];
    }
    EXPECT_EQ(rate.type, StatusValue::integer);
    EXPECT_GT(rate.value, 0);
    // The bytes were spread over about 4 s, so the rate for one second must stay below the size of
    // the whole stream.
    EXPECT_LT(rate.value, static_cast<std::int64_t>(stream.bytes.size()));
    runtime.close();
    ASSERT_TRUE(waitForEnd(run));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const std::size_t statusChanges = pump.count("event " + std::to_string(run) + " statusChange none");
    EXPECT_GE(statusChanges, 2u) << "the version, then the rate";
    // The 1 is for the version. After 4300 ms, for example, 4300 / 3000 gives 1, so at most two
    // changes are allowed, and with the check above exactly two.
    EXPECT_LE(statusChanges, 1 + static_cast<std::size_t>(elapsed.count() / 3000)) << "one rate per 3 s at most";
}

// The stream's bytes up to the one that brings its first frame.
std::size_t lengthToFirstFrame(const std::vector<std::uint8_t>& stream)
{
    // Fed one byte at a time, the probe answers true at the byte that completes the frame. If that
    // is the byte at index 99, the loop stops with 99 and the result is 100. The stream must hold
    // a frame; without one the result is one more than its size.
    FirstFrameProbe probe;
    std::size_t length = 0;
    while (length < stream.size() && !probe.feed(stream.data() + length, 1))
        ++length;
    return length + 1;
}

TEST_F(Connection, FiftyConcurrentStreamsAreEachCapturedCompletely)
{
    // Both the frame count and the tag differ from stream to stream, so that a capture can be
    // recognised by its bytes alone.
    constexpr int connections = 50;
    std::vector<GeneratedStream> streams;
    for (int i = 0; i < connections; ++i)
        streams.push_back(makeTelemetryStream(30 + i, 100 + i));
    // Up to its first frame: a runtime that has sent no whole frame yet waits while the listener serves as many such
    // as it allows.
    std::vector<std::unique_ptr<FakeRuntime>> runtimes;
    std::vector<std::size_t> openings;
    std::vector<std::int32_t> runs;
    for (int i = 0; i < connections; ++i) {
        openings.push_back(lengthToFirstFrame(streams[i].bytes));
        runtimes.push_back(std::make_unique<FakeRuntime>(port));
        runtimes[i]->send(streams[i].bytes.data(), openings[i]);
        // Waiting here lets one connection get its run before the next one opens, so all fifty are
        // being served when the server stops.
        runs.push_back(pump.waitForNewRun());
    }

    const auto before = std::chrono::steady_clock::now();
    // Stopping must not wait for the open connections: they are idle and get the rest of their
    // data only afterwards. Everything sent below is therefore received by workers that outlive
    // the listener.
    server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));

    std::vector<std::thread> senders;
    for (int i = 0; i < connections; ++i)
        senders.emplace_back([&, i] {
            // Continues exactly behind the opening already sent, so that the two parts together
            // are the whole stream.
            const std::vector<std::uint8_t> rest(streams[i].bytes.begin() + static_cast<std::ptrdiff_t>(openings[i]),
                                                 streams[i].bytes.end());
            runtimes[i]->stream(rest, static_cast<std::uint32_t>(i), 2000);
            runtimes[i]->close();
        });
    for (std::thread& sender : senders)
        sender.join();
    for (std::int32_t run : runs)
        ASSERT_TRUE(waitForEnd(run)) << run;

    // Runs are matched to streams by content, not by position. Each stream can be taken once, so
    // two runs with the same bytes would leave another stream unmatched and fail the last check.
    std::vector<bool> matched(connections, false);
    for (std::int32_t run : runs) {
        const std::vector<std::uint8_t> capture = captureOf(run);
        for (int i = 0; i < connections; ++i)
            if (!matched[i] && capture == prefix(streams[i].bytes, streams[i].completeLength)) {
                matched[i] = true;
                // The decoded values are compared as well, which would show a mix-up between
                // connections decoded at the same time even if their files were right.
                EXPECT_EQ(dumpOf(run), referenceDumpOf(streams[i].bytes, run));
                break;
            }
    }
    EXPECT_THAT(matched, ::testing::Each(true));
}

}
}
