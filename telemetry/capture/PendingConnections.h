// Accepted connections waiting for their opening, read on the listener's thread before anything is made for them.
#pragma once

#include "telemetry/capture/ConnectionOpening.h"
#include "telemetry/capture/ConnectionSocket.h"
#include "telemetry/capture/FreeDescriptors.h"
#include "telemetry/capture/ServedConnections.h"
#include "telemetry/capture/WaitReasons.h"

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
#include <string>

namespace telemetry {

// How many connections may wait in the room, and for how long, and how many may be served. Every waiting connection
// costs one descriptor and some 100 kilobytes at most; none costs a thread or a run. While fewer than
// `descriptorReserve` descriptors are left to the process, the room takes in no more than it holds; a connection is
// handed on only while `descriptorReserve` stay free besides the `descriptorsPerConnection` that it and each one
// handed on before it that is still setting up will open. At most `unframedConnections` connections served may have
// sent no whole frame yet, and at most `servedConnections` be served at all (each has two threads); further ones
// wait until one of them sends its frame or ends.
struct PendingConnectionLimits {
    std::size_t capacity = 64;
    std::chrono::milliseconds deadline{5000};
    int descriptorReserve = 64;
    std::size_t unframedConnections = 16;
    std::size_t servedConnections = 512;
    // Beside its socket: its I/O context's three, its capture file and the file's claim, and one to spare.
    int descriptorsPerConnection = 6;
};

// A connection is read until its opening is whole: a telemetry stream once its first value (the version object) has
// arrived, or a configuration request; it is then handed on with the bytes read so far, as soon as the limits allow.
// While a stream waits, what follows its opening is read on for its first frame. Anything else is reported as
// undecodable and closed. One not handed on by its deadline is closed quietly, as is one that ends before, and a
// stream that ends without a frame: it has nothing to show. When the room is full, a new connection takes the place
// of the one nearest its deadline.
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
    };
    using WaitingList = std::map<std::uint64_t, std::shared_ptr<Waiting>>;  // by arrival, oldest first

    void makeRoom(bool fewDescriptorsLeft);
    void readMore(std::uint64_t id, const std::shared_ptr<Waiting>& waiting);
    void onRead(std::uint64_t id, const boost::system::error_code& error, std::size_t count);
    enum class Wait { no, forUnframedOnes, forServedOnes, forDescriptors };
    Wait waitFor(const Waiting& waiting, std::size_t descriptorsLeft);
    void tellWait(WaitReasons::Reason reason, const std::string& why);
    std::size_t promisedDescriptors() const;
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
    ServedConnections served_;
    FreeDescriptors free_;
    boost::asio::steady_timer timer_;
    std::chrono::steady_clock::time_point armedFor_{};
    // While whole openings wait for the limits, they are tried again after a pause.
    boost::asio::steady_timer retry_;
    bool retryArmed_ = false;
    WaitReasons reasons_;
};

}
