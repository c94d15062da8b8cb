// The listener thread: accepting, refusing over the memory limit, a port in use, advertising and a prompt stop.
#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/Server.h"
#include "telemetry/capture/tests/support/FakeDnsServices.h"
#include "telemetry/capture/tests/support/RecordingPumpHandlers.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using boost::asio::ip::tcp;
using telemetry::ConnectionSocket;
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

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<ConnectionSocket>> connections;
};

class Listener : public testing::Test {
protected:
    Listener() { client.calls = responder.calls = &dnsCalls; }
    ~Listener() override { telemetry::setMemoryLimit(telemetry::defaultMemoryLimit); }

    std::unique_ptr<Server> makeServer(std::uint16_t port, bool advertise = false)
    {
        auto advertiser = std::make_unique<telemetry::TelemetryServiceAdvertiser>(client, responder);
        return std::make_unique<Server>(
            port, advertise, [this](std::unique_ptr<ConnectionSocket> c) { accepted.add(std::move(c)); },
            std::move(advertiser));
    }

    tcp::socket connect(std::uint16_t port)
    {
        tcp::socket socket(io);
        socket.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
        return socket;
    }

    PumpRecorder pump;
    AcceptedConnections accepted;
    std::vector<std::string> dnsCalls;
    FakeDnsSdClient client;
    FakeDnsResponder responder;
    boost::asio::io_context io;
};

TEST_F(Listener, HandsOverEachConnectionAndStopsPromptlyWhileTheyStayOpen)
{
    auto server = makeServer(0);
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    ASSERT_NE(port, 0);

    std::vector<tcp::socket> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(connect(port));
    ASSERT_TRUE(accepted.waitForCount(3));

    const auto before = std::chrono::steady_clock::now();
    server->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));

    boost::system::error_code error;
    tcp::socket late(io);
    late.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port), error);
    EXPECT_TRUE(error) << "nobody listens any more";
    EXPECT_TRUE(accepted.connections[0]->socket.is_open()) << "open connections are not the listener's";
    EXPECT_TRUE(pump.waitUntil([] { return true; }));
    EXPECT_THAT(pump.calls(), testing::IsEmpty());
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

TEST_F(Listener, OverTheMemoryLimitConnectionsAreRefusedAndListeningGoesOn)
{
    auto server = makeServer(0);
    server->start();
    const std::uint16_t port = server->waitUntilListening();
    telemetry::setMemoryLimit(0);

    tcp::socket refused = connect(port);
    char byte;
    boost::system::error_code error;
    boost::asio::read(refused, boost::asio::buffer(&byte, 1), error);
    EXPECT_EQ(error, boost::asio::error::eof) << "the refused connection is closed at once";
    EXPECT_TRUE(pump.waitFor("event -1 memoryLimitReached_OpenRefused none"));

    telemetry::setMemoryLimit(telemetry::defaultMemoryLimit);
    tcp::socket served = connect(port);
    EXPECT_TRUE(accepted.waitForCount(1));
    server->stop();
    EXPECT_EQ(pump.count("event -1 memoryLimitReached_OpenRefused none"), 1u);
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
