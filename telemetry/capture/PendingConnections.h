// Accepted connections waiting for their opening, read on the listener's thread before anything is made for them.
#pragma once

#include "telemetry/capture/ConnectionOpening.h"
#include "telemetry/capture/ConnectionSocket.h"
#include "telemetry/capture/SilentConnections.h"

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

// How many connections may wait in the room, and for how long. Every waiting connection costs one descriptor and a
// few kilobytes at most; none costs a thread or a run. While fewer than `descriptorReserve` descriptors are left to
// the process, the room takes in no more than it holds and hands nothing on: the window needs them, and a connection
// handed on takes about five. At most `silentConnections` connections handed on may have sent nothing after their
// opening; further ones wait until one of them sends more or ends.
struct PendingConnectionLimits {
    std::size_t capacity = 64;
    std::chrono::milliseconds deadline{5000};
    int descriptorReserve = 64;
    std::size_t silentConnections = 16;
};

// A connection is read until its opening is whole: a telemetry stream once its first value (the version object) has
// arrived, or a configuration request; it is then handed on with the bytes read so far, as soon as the limits allow.
// Anything else is reported as undecodable and closed. One not handed on by its deadline is closed quietly, as is one
// that ends before. When the room is full, a new connection takes the place of the one nearest its deadline.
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
        std::array<std::uint8_t, 512> received{};
        ConnectionOpening opening;
        bool ended = false;  // its peer sends no more

        // Whole, it has sent nothing more and may still.
        bool silent() const { return !opening.followed() && !ended; }
    };
    using WaitingList = std::map<std::uint64_t, std::shared_ptr<Waiting>>;  // by arrival, oldest first

    void makeRoom(bool fewDescriptorsLeft);
    void readMore(std::uint64_t id, const std::shared_ptr<Waiting>& waiting);
    void onRead(std::uint64_t id, const boost::system::error_code& error, std::size_t count);
    enum class Wait { no, forSilentOnes, forDescriptors };
    Wait waitFor(const Waiting& waiting);
    void handOverWhole();
    bool takeWhatFollowed(Waiting& waiting);
    void handOver(std::uint64_t id);
    void close(std::uint64_t id);
    void closeExpired();
    void armTimer();
    void armRetry();

    Handover handover_;
    const PendingConnectionLimits limits_;
    WaitingList waiting_;
    std::uint64_t nextId_ = 0;
    SilentConnections silent_;
    boost::asio::steady_timer timer_;
    std::chrono::steady_clock::time_point armedFor_{};
    // While whole openings wait for the limits, they are tried again after a pause.
    boost::asio::steady_timer retry_;
    bool retryArmed_ = false;
    bool fullReported_ = false;
    bool waitReported_ = false;
};

}
