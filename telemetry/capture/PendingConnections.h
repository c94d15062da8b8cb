// Accepted connections waiting for their first bytes, read on the listener's thread before anything is made for them.
#pragma once

#include "telemetry/capture/ConnectionKindDetector.h"
#include "telemetry/capture/ConnectionSocket.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace telemetry {

// How many connections may wait for their first bytes, and for how long. Every waiting connection costs one
// descriptor and a few bytes; none costs a thread or a run.
struct PendingConnectionLimits {
    std::size_t capacity = 64;
    std::chrono::milliseconds deadline{5000};
};

// A connection is read until its first bytes tell what it carries: a telemetry stream or a configuration request is
// handed on with the bytes read so far; anything else is reported as undecodable and closed. One that sends nothing
// before its deadline, or ends first, is closed quietly. When the room is full, a new connection takes the place of
// the oldest that has sent nothing (of the oldest, when all have sent something).
class PendingConnections {
public:
    using Handover = std::function<void(std::unique_ptr<ConnectionSocket>)>;

    // Serves its connections on `io`, which must outlive it and run on one thread.
    PendingConnections(boost::asio::io_context& io, Handover handover, PendingConnectionLimits limits);
    ~PendingConnections();
    PendingConnections(const PendingConnections&) = delete;
    PendingConnections& operator=(const PendingConnections&) = delete;

    void add(boost::asio::ip::tcp::socket socket);
    // Closes every waiting connection and stops the deadline timer.
    void closeAll();

private:
    struct Waiting {
        explicit Waiting(boost::asio::ip::tcp::socket peer) : socket(std::move(peer)) {}

        boost::asio::ip::tcp::socket socket;
        std::chrono::steady_clock::time_point deadline;
        std::array<std::uint8_t, 8> bytes{};
        std::size_t count = 0;
        ConnectionKindDetector detector;
    };
    using WaitingList = std::map<std::uint64_t, std::shared_ptr<Waiting>>;  // by arrival, oldest first

    void makeRoom();
    void readMore(std::uint64_t id, const std::shared_ptr<Waiting>& waiting);
    void onRead(std::uint64_t id, const boost::system::error_code& error, std::size_t count);
    void handOver(std::uint64_t id);
    void close(std::uint64_t id);
    void closeExpired();
    void armTimer();

    Handover handover_;
    const PendingConnectionLimits limits_;
    WaitingList waiting_;
    std::uint64_t nextId_ = 0;
    boost::asio::steady_timer timer_;
    std::chrono::steady_clock::time_point armedFor_{};
    bool fullReported_ = false;
};

}
