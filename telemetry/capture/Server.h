// The telemetry listener: a thread that accepts runtime connections on one port and hands each on.
#pragma once

#include "telemetry/capture/ConnectionSocket.h"
#include "telemetry/capture/TelemetryServiceAdvertiser.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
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
    // Takes over one accepted connection; must not block the listener.
    using ConnectionStarter = std::function<void(std::unique_ptr<ConnectionSocket>)>;

    Server(std::uint16_t port, bool advertise, ConnectionStarter starter,
           std::unique_ptr<TelemetryServiceAdvertiser> advertiser = std::make_unique<TelemetryServiceAdvertiser>());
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
    void onAccepted(const boost::system::error_code& error);
    void setPhase(Phase phase, std::uint16_t boundPort = 0);
    void reportError(const std::exception* error);

    const std::uint16_t port_;
    const bool advertise_;
    ConnectionStarter starter_;
    std::unique_ptr<TelemetryServiceAdvertiser> advertiser_;

    std::atomic<bool> running_{false};
    boost::asio::io_context io_;
    std::optional<boost::asio::ip::tcp::acceptor> acceptor_;
    std::unique_ptr<ConnectionSocket> pending_;
    std::thread thread_;

    std::mutex phaseMutex_;
    std::condition_variable phaseChanged_;
    Phase phase_ = Phase::starting;
    std::uint16_t boundPort_ = 0;
};

}
