// The listener thread: accepting, the opening of each connection, a flood of silent connections, few descriptors left,
// failing accepts, refusing over the memory limit, a port in use, advertising and a prompt stop.
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/Server.h"
#include "telemetry/capture/StreamSignature.h"
#include "telemetry/capture/tests/support/CapturedConsoleLog.h"
#include "telemetry/capture/tests/support/FakeDnsServices.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"
#include "telemetry/capture/tests/support/TelemetryStreams.h"
#include "telemetry/database/RunList.h"

#include "platform/descriptors/Descriptors.h"
#include "platform/descriptors/tests/support/StartedProgramDescriptors.h"
#include "telemetry/decoding/tests/support/NoltStreamEncoder.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {
std::atomic<int> refusedAccepts{-1};  // -1: accepts are not refused
}

// accept4(2) of this test program, the listener's accept: the system's, but failing as in a process out of descriptors
// while a RefusedAccepts lives. (The process cannot run out of descriptors for real: the sanitizers need some.)
extern "C" int accept4(int socket, sockaddr* __restrict address, socklen_t* __restrict length, int flags)
{
    if (refusedAccepts.load() >= 0) {
        ++refusedAccepts;
        errno = EMFILE;
        return -1;
    }
    using Accept = int (*)(int, sockaddr*, socklen_t*, int);
    static const auto system = reinterpret_cast<Accept>(dlsym(RTLD_NEXT, "accept4"));
    return system(socket, address, length, flags);
}

namespace {

using boost::asio::ip::tcp;

class RefusedAccepts {
public:
    RefusedAccepts() { refusedAccepts = 0; }
    ~RefusedAccepts() { refusedAccepts = -1; }
    RefusedAccepts(const RefusedAccepts&) = delete;
    RefusedAccepts& operator=(const RefusedAccepts&) = delete;

    int count() const { return refusedAccepts.load(); }
};
using telemetry::ConnectionSocket;
using telemetry::PendingConnectionLimits;
using telemetry::testing::CapturedConsoleLog;
using telemetry::Server;
using telemetry::testing::FakeDnsResponder;
using telemetry::testing::FakeDnsSdClient;
using telemetry::testing::PumpRecorder;

// Keeps every connection the listener hands over.
struct AcceptedConnections {
    void add(std::unique_ptr<ConnectionSocket> connection)
    {
        std::lock_guard<std::mutex> lock(mutex);
        connections.push_back(std::move(connection));
        changed.notify_all();
    }
    bool waitForCount(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return connections.size() >= count; });
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return connections.size();
    }
    // The connection handed over as the `index`th; it stays where it is while more come.
    ConnectionSocket& connection(std::size_t index)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return *connections.at(index);
    }
    // The first bytes of the connection handed over as the `index`th.
    std::string firstBytes(std::size_t index)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::vector<std::uint8_t>& bytes = connections.at(index)->firstBytes;
        return std::string(bytes.begin(), bytes.end());
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<ConnectionSocket>> connections;
};

class Listener : public testing::Test {
protected:
    Listener() { client.calls = responder.calls = &dnsCalls; }
    ~Listener() override { telemetry::setMemoryLimit(telemetry::defaultMemoryLimit); }

    std::unique_ptr<Server> makeServer(std::uint16_t port, bool advertise = false, PendingConnectionLimits limits = {})
    {
        auto advertiser = std::make_unique<telemetry::TelemetryServiceAdvertiser>(client, responder);
        return std::make_unique<Server>(
            port, advertise, [this](std::unique_ptr<ConnectionSocket> c) { accepted.add(std::move(c)); },
            std::move(advertiser), limits);
    }

    // A connection that sends nothing.
    tcp::socket connectSilently(std::uint16_t port)
    {
        tcp::socket socket(io);
        socket.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
        return socket;
    }

    // A runtime's connection: it begins with the version object.
    tcp::socket connect(std::uint16_t port)
    {
        tcp::socket socket = connectSilently(port);
        boost::asio::write(socket, boost::asio::buffer(version));
        return socket;
    }

    // Whether the listener closed the connection within the seconds; what it sent meanwhile is dropped.
    static bool closedByListener(tcp::socket& socket, int seconds = 20)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        socket.non_blocking(true);
        for (;;) {
            char byte;
            boost::system::error_code error;
            socket.read_some(boost::asio::buffer(&byte, 1), error);
            if (error == boost::asio::error::eof || error == boost::asio::error::connection_reset)
                return true;
            if (error != boost::asio::error::would_block || std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    const std::string signature{telemetry::telemetryStreamSignature.begin(), telemetry::telemetryStreamSignature.end()};
    const std::string version = [] {
        telemetry::testing::NoltStreamEncoder encoder;
        encoder.object(".value", {"name", "value"}).string(".tlm.version").string("3,2");
        const std::vector<std::uint8_t> bytes = encoder.take();
        return std::string(bytes.begin(), bytes.end());
    }();

    PumpRecorder pump;
    AcceptedConnections accepted;
    std::vector<std::string> dnsCalls;
    FakeDnsSdClient client;
    FakeDnsResponder responder;
    boost::asio::io_context io;
};

TEST_F(Listener, HandsOverEachConnectionAndStopsPromptlyWhileTheyStayOpen)
{
    auto server = makeServer(0, false, {64, std::chrono::seconds(60)});
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    ASSERT_NE(port, 0);

    std::vector<tcp::socket> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(connect(port));
    ASSERT_TRUE(accepted.waitForCount(3));
    tcp::socket silent = connectSilently(port);  // still waiting for its first bytes at the stop

    const auto before = std::chrono::steady_clock::now();
    server->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));

    boost::system::error_code error;
    tcp::socket late(io);
    late.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port), error);
    EXPECT_TRUE(error) << "nobody listens any more";
    EXPECT_TRUE(accepted.connections[0]->socket.is_open()) << "open connections are not the listener's";
    EXPECT_TRUE(closedByListener(silent)) << "one still waiting for its first bytes is";
    EXPECT_TRUE(pump.waitUntil([] { return true; }));
    EXPECT_THAT(pump.calls(), testing::IsEmpty());
}

struct OpeningCase {
    const char* what;
    std::vector<std::string> pieces;  // sent one after another, a moment apart
    bool clientCloses;                // after its pieces
    bool handedOver;                  // else closed by the listener
    const char* event;                // posted, or null
};

TEST_F(Listener, ConnectionsAreHandedOverWithTheirOpeningOnceItIsWhole)
{
    auto server = makeServer(0, false, {64, std::chrono::seconds(60)});
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    std::vector<std::string> slow;  // a slow runtime: its signature a byte at a time, then the rest of its version
    for (char byte : signature)
        slow.emplace_back(1, byte);
    slow.push_back(version.substr(8, 5));
    slow.push_back(version.substr(13));
    const std::string unparsable = "event -1 unparsableTelemetryData none";
    const OpeningCase cases[] = {
        {"version object", {version + "rest of the stream"}, false, true, nullptr},
        {"signature, then the rest of the version", {signature, version.substr(8)}, false, true, nullptr},
        {"slow version", slow, false, true, nullptr},
        {"configuration request", {"*MC1*"}, false, true, nullptr},
        {"configuration request split", {"*M", "C1*"}, false, true, nullptr},
        {"http", {"GET / HTTP/1.1\r\n\r\n"}, false, false, unparsable.c_str()},
        {"signature then other", {signature.substr(0, 4), "XXXX"}, false, false, unparsable.c_str()},
        {"seven signature bytes", {signature.substr(0, 7)}, true, false, unparsable.c_str()},
        {"signature and part of the version", {version.substr(0, 20)}, true, false, unparsable.c_str()},
        {"nothing", {}, true, false, nullptr},
    };
    for (const OpeningCase& c : cases) {
        pump.handlers->calls.clear();
        const std::size_t before = accepted.count();
        tcp::socket peer = connectSilently(port);
        for (const std::string& piece : c.pieces) {
            boost::asio::write(peer, boost::asio::buffer(piece));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (c.clientCloses)
            peer.shutdown(tcp::socket::shutdown_send);
        if (c.handedOver) {
            ASSERT_TRUE(accepted.waitForCount(before + 1)) << c.what;
            std::string sent;
            for (const std::string& piece : c.pieces)
                sent += piece;
            const std::string first = accepted.firstBytes(before);
            const std::size_t opening = sent.rfind("*MC1*", 0) == 0 ? 5 : version.size();
            EXPECT_GE(first.size(), opening) << c.what << ": handed over once whole";
            EXPECT_EQ(first, sent.substr(0, first.size())) << c.what << ": the bytes read before the handover";
        } else {
            EXPECT_TRUE(closedByListener(peer)) << c.what;
        }
        if (c.event) {
            EXPECT_TRUE(pump.waitFor(c.event)) << c.what;
        }
        pump.waitUntil([] { return true; });
        EXPECT_EQ(pump.calls().size(), c.event ? 1u : 0u) << c.what;
    }
    EXPECT_EQ(accepted.count(), 5u) << "only streams and configuration requests are handed over";
    server->stop();
}

// Whether silent, stopped after the signature or inside the version object, a connection gets no more than its place
// in the room until its deadline, and goes quietly.
TEST_F(Listener, AConnectionWhoseOpeningIsNotWholeIsClosedQuietlyAtItsDeadline)
{
    const auto deadline = std::chrono::milliseconds(700);
    auto server = makeServer(0, false, {64, deadline});
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    const std::string sent[] = {"", signature, version.substr(0, version.size() - 1)};
    const auto connected = std::chrono::steady_clock::now();
    std::vector<tcp::socket> peers;
    for (const std::string& bytes : sent) {
        peers.push_back(connectSilently(port));
        boost::asio::write(peers.back(), boost::asio::buffer(bytes));
    }
    for (std::size_t i = 0; i < peers.size(); ++i) {
        EXPECT_TRUE(closedByListener(peers[i])) << "after " << sent[i].size() << " bytes";
    }
    EXPECT_GE(std::chrono::steady_clock::now() - connected, deadline);
    server->stop();
    EXPECT_EQ(accepted.count(), 0u);
    EXPECT_TRUE(pump.waitUntil([] { return true; }));
    EXPECT_THAT(pump.calls(), testing::IsEmpty());
}

// The bytes the listener's side of the connection holds unread; -1 while the system does not list it.
long unreadAtListener(std::uint16_t listenerPort, const tcp::socket& peer)
{
    char ports[32];
    std::snprintf(ports, sizeof ports, ":%04X :%04X", unsigned(listenerPort), unsigned(peer.local_endpoint().port()));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const std::string endpoints = local.substr(local.find(':')) + " " + remote.substr(remote.find(':'));
        if (endpoints == ports)
            return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return -1;
}

// A flood of connections that send nothing costs at most the room's places; a runtime connecting after it is served
// at once, long before the silent ones' deadline.
TEST_F(Listener, AFloodOfSilentConnectionsTakesTheOldestOnesPlaceAndARuntimeIsStillServed)
{
    const CapturedConsoleLog log;
    auto server = makeServer(0, false, {3, std::chrono::seconds(60)});
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    std::vector<tcp::socket> flood;
    for (int i = 0; i < 200; ++i)
        flood.push_back(connectSilently(port));
    for (std::size_t i = 0; i + 3 < flood.size(); ++i)
        ASSERT_TRUE(closedByListener(flood[i])) << "flood connection " << i << " made room";

    tcp::socket runtime = connect(port);
    ASSERT_TRUE(accepted.waitForCount(1));
    EXPECT_EQ(accepted.firstBytes(0), version);
    server->stop();
    EXPECT_THAT(log.text(), testing::HasSubstr("3 connections are waiting to be served; each new one takes the place "
                                               "of the one waiting longest, which is closed"));
    EXPECT_EQ(pump.calls().size(), 0u);
}

// In a slow flood of connections that stop after the signature, a runtime that pauses before its version keeps its
// place while fewer connections than the room holds arrive after it.
TEST_F(Listener, InASlowFloodARuntimeThatPausesBeforeItsVersionIsServed)
{
    auto server = makeServer(0, false, {4, std::chrono::seconds(60)});
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    std::vector<tcp::socket> flood;
    const auto stalled = [&] {
        flood.push_back(connectSilently(port));
        boost::asio::write(flood.back(), boost::asio::buffer(signature));
        return pump.waitUntil([&] { return unreadAtListener(port, flood.back()) == 0; });
    };
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(stalled()) << "the listener read the signature";
    tcp::socket runtime = connectSilently(port);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(stalled()) << "the listener read the signature";
    boost::system::error_code error;
    boost::asio::write(runtime, boost::asio::buffer(version), error);
    ASSERT_TRUE(accepted.waitForCount(1)) << "the runtime kept its place";
    EXPECT_EQ(accepted.firstBytes(0), version);
    EXPECT_TRUE(closedByListener(flood[0])) << "the one waiting longest made room";
    server->stop();
}

// With every descriptor counted as one of the reserve, a new connection takes the place of the oldest waiting one, and
// a runtime whose opening is whole waits in the room until its deadline: serving it would take descriptors.
TEST_F(Listener, WithFewDescriptorsLeftTheRoomDoesNotGrowAndWholeOpeningsWaitUntilTheirDeadline)
{
    const CapturedConsoleLog log;
    auto server = makeServer(0, false, {64, std::chrono::seconds(3), std::numeric_limits<int>::max()});
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    tcp::socket first = connectSilently(port);
    boost::asio::write(first, boost::asio::buffer(signature));
    ASSERT_TRUE(pump.waitUntil([&] { return unreadAtListener(port, first) == 0; })) << "the listener read them";
    tcp::socket second = connectSilently(port);
    EXPECT_TRUE(closedByListener(first)) << "the newer took its place";
    tcp::socket runtime = connect(port);
    EXPECT_TRUE(closedByListener(runtime)) << "at its deadline";
    EXPECT_EQ(accepted.count(), 0u);
    server->stop();
    EXPECT_THAT(log.text(), testing::HasSubstr("few descriptors are left"));
    EXPECT_THAT(log.text(), testing::HasSubstr("descriptors are left; connections whose opening is whole wait"));
    EXPECT_EQ(pump.calls().size(), 0u);
}

// The process's descriptors taken up to a limit lowered for the test, but for a few holes below the highest one; the
// limit comes last, so that the process never runs out.
class ScarceDescriptors {
public:
    explicit ScarceDescriptors(std::size_t holes)
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        const int last = highest + 200;
        for (int taken = 0; taken >= 0 && taken < last;) {
            taken = ::dup(STDERR_FILENO);
            if (taken >= 0)
                fillers_.push_back(taken);
        }
        for (std::size_t i = 0; i < holes; ++i)
            ::close(fillers_[i]);
        fillers_.erase(fillers_.begin(), fillers_.begin() + static_cast<std::ptrdiff_t>(holes));
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(last) + 1;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~ScarceDescriptors()
    {
        for (int filler : fillers_)
            ::close(filler);
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    ScarceDescriptors(const ScarceDescriptors&) = delete;
    ScarceDescriptors& operator=(const ScarceDescriptors&) = delete;

private:
    rlimit saved_{};
    std::vector<int> fillers_;
};

// Connections closed earlier leave holes low down while the highest descriptors are taken: the room counts what is
// open, so with fewer than its reserve left it does not grow.
TEST_F(Listener, WithFewDescriptorsLeftBelowTakenOnesTheRoomDoesNotGrow)
{
    auto server = makeServer(0, false, {64, std::chrono::seconds(60), 64});
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    const ScarceDescriptors scarce(16);
    tcp::socket first = connectSilently(port);
    boost::asio::write(first, boost::asio::buffer(signature));
    ASSERT_TRUE(pump.waitUntil([&] { return unreadAtListener(port, first) == 0; })) << "the listener read them";
    tcp::socket second = connectSilently(port);
    EXPECT_TRUE(closedByListener(first)) << "the newer took its place";
    second.close();
    first.close();
    server->stop();
}

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::size_t frameLength = telemetry::testing::versionAndFrames(1).frames.size();

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// At most so many connections served may have sent no whole frame yet, whatever else they sent: a further one waits
// until one of them has sent its frame, and one whose frame came with its version is served at once. The reason for
// waiting is told once, however often it holds.
TEST_F(Listener, ConnectionsWithoutAWholeFrameAreServedFewAtATimeWhateverElseTheySent)
{
    const CapturedConsoleLog log;
    auto server = makeServer(0, false, {64, std::chrono::seconds(60), 64, 1});
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    const std::string framed = asText(telemetry::testing::versionAndTrailingBytes(frameLength));
    for (const telemetry::testing::TrailingBytes& k : telemetry::testing::trailingByteCases()) {
        const std::string opening = asText(telemetry::testing::versionAndTrailingBytes(k.count));
        const std::size_t first = accepted.count();
        tcp::socket served = connectSilently(port);
        boost::asio::write(served, boost::asio::buffer(opening));
        ASSERT_TRUE(accepted.waitForCount(first + 1)) << k.what;
        tcp::socket next = connectSilently(port);
        boost::asio::write(next, boost::asio::buffer(opening));
        ASSERT_TRUE(pump.waitUntil([&] { return unreadAtListener(port, next) == 0; })) << "the listener read it";
        tcp::socket runtime = connectSilently(port);
        boost::asio::write(runtime, boost::asio::buffer(framed));
        ASSERT_TRUE(accepted.waitForCount(first + (k.wholeFrame ? 3 : 2))) << k.what;
        if (k.wholeFrame) {
            EXPECT_EQ(accepted.firstBytes(first + 1), opening) << k.what << ": served at once";
        } else {
            EXPECT_EQ(accepted.firstBytes(first + 1), framed) << k.what << ": served before the one that waits";
            accepted.connection(first).ticket.framed();  // as its reader learns
            ASSERT_TRUE(accepted.waitForCount(first + 3)) << k.what;
            EXPECT_EQ(accepted.firstBytes(first + 2), opening) << k.what;
        }
        for (std::size_t i = first; i < accepted.count(); ++i)
            accepted.connection(i).ticket.release();  // the connections end
    }
    server->stop();
    EXPECT_EQ(occurrences(log.text(), "1 of the connections served have sent no whole frame yet"), 1u);
}

// A connection handed on opens its descriptors later, on its own threads: each is counted with those it will open
// until its reader has opened them, so that one pass over many whole openings hands on no more than the free
// descriptors allow. The others follow as the descriptors of those served are opened and counted as the process's.
TEST_F(Listener, ConnectionsHandedOnAreCountedWithTheDescriptorsTheyWillOpen)
{
    const CapturedConsoleLog log;
    const std::size_t left = platform::descriptorsLeft();
    if (left < 800)
        GTEST_SKIP() << "the process may open " << left << " more descriptors; the test needs 800";
    PendingConnectionLimits limits{64, std::chrono::seconds(60), 0, 64};
    limits.descriptorsPerConnection = static_cast<int>(left / 8);  // far more than the test's own use of them
    limits.descriptorReserve = static_cast<int>(left - left / 8 * 5 / 2);  // room for two and a half
    auto server = makeServer(0, false, limits);
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    const std::string runtime = asText(telemetry::testing::versionAndTrailingBytes(frameLength));
    std::vector<tcp::socket> peers;
    for (int i = 0; i < 8; ++i)
        peers.push_back(connectSilently(port));
    for (tcp::socket& peer : peers)
        boost::asio::write(peer, boost::asio::buffer(runtime));
    ASSERT_TRUE(pump.waitUntil([&] { return log.text().find("descriptors are left") != std::string::npos; }));
    EXPECT_EQ(accepted.count(), 2u) << "room for two and a half connections besides the reserve";
    for (std::size_t served = 2; served < peers.size();) {
        for (std::size_t i = 0; i < served; ++i)
            accepted.connection(i).ticket.setUp();  // their readers have opened what they need
        ASSERT_TRUE(accepted.waitForCount(std::min(served + 2, peers.size())));
        served = accepted.count();
    }
    server->stop();
}

TEST_F(Listener, AFailingAcceptIsTriedAgainAndListeningGoesOn)
{
    const CapturedConsoleLog log;
    auto server = makeServer(0);
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    std::vector<tcp::socket> peers;
    {
        const RefusedAccepts refused;
        for (int i = 0; i < 3; ++i)
            peers.push_back(connect(port));
        ASSERT_TRUE(pump.waitUntil([&] { return refused.count() >= 2; })) << "the listener tried again";
    }
    EXPECT_TRUE(accepted.waitForCount(3)) << "once descriptors are free again, the waiting connections are served";
    server->stop();
    EXPECT_EQ(pump.count("seriousError"), 0u);
    EXPECT_THAT(log.text(), testing::HasSubstr("accepting a connection failed (Too many open files); trying again"));
}

// A program started while the listener listens and serves a connection (a browser the user opens, a script's command)
// gets neither socket: it would keep the port listening, and the runtime's connection open, after the process ends.
TEST_F(Listener, AProgramStartedMeanwhileGetsNeitherTheListeningNorAnAcceptedSocket)
{
    std::set<std::string> before;
    for (const auto& [descriptor, target] : platform::testing::ownDescriptors())
        before.insert(target);
    auto server = makeServer(0);
    server->start();
    tcp::socket runtime = connect(server->waitUntilListening());
    ASSERT_TRUE(accepted.waitForCount(1));
    std::set<std::string> listeners;  // the sockets made since, the runtime's own aside
    for (const auto& [descriptor, target] : platform::testing::ownDescriptors())
        if (target.rfind("socket:", 0) == 0 && before.count(target) == 0 && descriptor != runtime.native_handle())
            listeners.insert(target);
    EXPECT_EQ(listeners.size(), 2u) << "the listening socket and the accepted one";
    for (const std::string& target : platform::testing::descriptorsOfAProgramStartedNow())
        EXPECT_EQ(listeners.count(target), 0u) << target;
    server->stop();
}

TEST_F(Listener, APortInUseIsReportedWithThePortAndEndsTheListener)
{
    tcp::acceptor holder(io, tcp::endpoint(tcp::v4(), 0));
    const std::uint16_t taken = holder.local_endpoint().port();

    auto server = makeServer(taken);
    server->start();
    EXPECT_EQ(server->waitUntilListening(), 0);
    EXPECT_TRUE(pump.waitFor("event -1 socketNotAvailable " + std::to_string(taken)));
    server->stop();
}

// Refusals are told once per episode, however many connections come meanwhile; an episode ends once a connection is
// taken in again, or once runs were closed (the user made room, the limit still crossed), and the next refusal begins
// another.
TEST_F(Listener, OverTheMemoryLimitConnectionsAreRefusedTellingEachEpisodeOnceAndListeningGoesOn)
{
    CapturedConsoleLog log;
    auto server = makeServer(0);
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    const std::string refusal = "event -1 memoryLimitReached_OpenRefused none";
    struct Episode {
        std::size_t refused;
        bool endsByClosingARun;
    };
    const Episode episodes[] = {{1, false}, {2, true}, {40, false}, {7, true}, {3, true}, {5, false}};
    std::size_t told = 0;
    std::size_t served = 0;
    for (const Episode& episode : episodes) {
        telemetry::setMemoryLimit(0);
        for (std::size_t i = 0; i < episode.refused; ++i) {
            tcp::socket socket = i % 2 == 0 ? connectSilently(port) : connect(port);
            EXPECT_TRUE(closedByListener(socket)) << "a refused connection is closed at once";
        }
        ++told;
        EXPECT_TRUE(pump.waitUntil([&] { return pump.count(refusal) >= told; })) << "episode " << told;
        EXPECT_EQ(pump.count(refusal), told) << episode.refused << " refused in episode " << told;

        if (episode.endsByClosingARun) {
            telemetry::RunListGuard guard(true);
            guard.list().closeRun(guard.list().addRun());
            continue;
        }
        telemetry::setMemoryLimit(telemetry::defaultMemoryLimit);
        tcp::socket taken = connect(port);
        EXPECT_TRUE(accepted.waitForCount(++served)) << "under the limit, connections are served again";
    }
    server->stop();
    EXPECT_EQ(pump.count(refusal), std::size(episodes));
    const std::string text = log.text();
    std::size_t lines = 0;
    for (std::size_t at = text.find("over the memory limit"); at != std::string::npos;
         at = text.find("over the memory limit", at + 1))
        ++lines;
    EXPECT_EQ(lines, std::size(episodes)) << text;
}

TEST_F(Listener, AdvertisesTheBoundPortAndWithdrawsAtStop)
{
    client.result = platform::dnssd::serviceNotRunning;
    auto server = makeServer(0, true);
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    server->stop();
    const std::string portText = std::to_string(port);
    EXPECT_THAT(dnsCalls, testing::ElementsAre("DNSServiceRegister _tavrel._tcp " + portText, "InitDNSService",
                                               "RegisterService _tavrel._tcp " + portText, "UnregisterService",
                                               "ShutdownDNSService"));
}

TEST_F(Listener, WithoutAnyDnsServiceListeningGoesOnAfterOneErrorText)
{
    client.result = platform::dnssd::unknown;
    responder.initResult = -1;
    auto server = makeServer(0, true);
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    ASSERT_NE(port, 0);
    tcp::socket served = connect(port);
    EXPECT_TRUE(accepted.waitForCount(1));
    server->stop();
    EXPECT_TRUE(pump.waitUntil([&] { return !pump.calls().empty(); }));
    ASSERT_EQ(pump.calls().size(), 1u);
    EXPECT_THAT(pump.calls()[0], testing::StartsWith("error $$$/tavrel/app/Log/FailedToStartNetService="));
}

}
