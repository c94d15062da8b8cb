// The telemetry listener: a thread that accepts runtime connections on one port and hands each on.
#pragma once

#include "telemetry/capture/ConnectionSocket.h"
#include "telemetry/capture/PendingConnections.h"
#include "telemetry/capture/TelemetryServiceAdvertiser.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace telemetry {

class Server {
public:
    // Takes over one accepted connection once its opening is whole (a telemetry stream's first value, or a
    // configuration request); must not block the listener.
    using ConnectionStarter = std::function<void(std::unique_ptr<ConnectionSocket>)>;

    Server(std::uint16_t port, bool advertise, ConnectionStarter starter,
           std::unique_ptr<TelemetryServiceAdvertiser> advertiser = std::make_unique<TelemetryServiceAdvertiser>(),
           PendingConnectionLimits pendingLimits = {});
    // Stops the listener.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void start();
    // Stops accepting and waits for the listener thread; open connections go on.
    void stop();

    // Waits until the listener accepts connections and returns the port, or 0 once it has ended
    // without getting there.
    std::uint16_t waitUntilListening();

private:
    enum class Phase { starting, listening, ended };

    void run();
    void listenAndAccept();
    void acceptNext();
    void onAccepted(const boost::system::error_code& error, boost::asio::ip::tcp::socket peer);
    void refuse(boost::asio::ip::tcp::socket& peer);
    void backOff(const boost::system::error_code& error);
    void setPhase(Phase phase, std::uint16_t boundPort = 0);
    void reportError(const std::exception* error);

    const std::uint16_t port_;
    const bool advertise_;
    ConnectionStarter starter_;
    std::unique_ptr<TelemetryServiceAdvertiser> advertiser_;

    std::atomic<bool> running_{false};
    boost::asio::io_context io_;
    std::optional<boost::asio::ip::tcp::acceptor> acceptor_;
    const PendingConnectionLimits pendingLimits_;
    std::optional<PendingConnections> pending_;
    // A failed accept (out of descriptors, say) is tried again after this pause, doubled while it keeps failing.
    boost::asio::steady_timer retry_{io_};
    std::chrono::milliseconds retryDelay_{0};
    bool refusing_ = false;  // the last connection was refused for memory
    std::uint64_t closedRunsWhenRefusing_ = 0;  // the runs closed in the process when the refusals began
    std::thread thread_;

    std::mutex phaseMutex_;
    std::condition_variable phaseChanged_;
    Phase phase_ = Phase::starting;
    std::uint16_t boundPort_ = 0;
};

}
