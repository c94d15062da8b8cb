// The connections waiting for their opening: reading them, their deadlines, the full room, the handover.
#include "telemetry/capture/PendingConnections.h"

#include "telemetry/capture/MainThreadPump.h"

#include "platform/consolelog/ConsoleLog.h"

#include <boost/asio/buffer.hpp>

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <string>

namespace telemetry {

namespace {

using boost::asio::ip::tcp;

void closeQuietly(tcp::socket& socket)
{
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

constexpr std::chrono::milliseconds retryPause(20);


// The connection moved onto an I/O context of its own, with the bytes already read from it.
std::unique_ptr<ConnectionSocket> moveToOwnContext(tcp::socket& socket, const std::vector<std::uint8_t>& bytes)
{
    auto connection = std::make_unique<ConnectionSocket>();
    boost::system::error_code error;
    const tcp::socket::native_handle_type handle = socket.release(error);
    if (error)
        throw boost::system::system_error(error, "release");
    connection->socket.assign(tcp::v4(), handle, error);
    if (error) {
        ::close(handle);
        throw boost::system::system_error(error, "assign");
    }
    connection->firstBytes = bytes;
    return connection;
}

}

PendingConnections::PendingConnections(boost::asio::io_context& io, Handover handover, PendingConnectionLimits limits)
    : handover_(std::move(handover)), limits_(limits), timer_(io), retry_(io)
{
}

PendingConnections::~PendingConnections() { closeAll(); }

void PendingConnections::add(tcp::socket socket)
{
    free_.took();  // the accepted socket
    makeRoom(free_.left() < std::size_t(limits_.descriptorReserve) + promisedDescriptors());
    auto waiting = std::make_shared<Waiting>(std::move(socket));
    waiting->deadline = std::chrono::steady_clock::now() + limits_.deadline;
    const std::uint64_t id = nextId_++;
    waiting_.emplace(id, waiting);
    readMore(id, waiting);
    armTimer();
}

void PendingConnections::closeAll()
{
    while (!waiting_.empty())
        close(waiting_.begin()->first);
    timer_.cancel();
    retry_.cancel();
}

void PendingConnections::makeRoom(bool fewDescriptorsLeft)
{
    if ((waiting_.size() < limits_.capacity && !fewDescriptorsLeft) || waiting_.empty())
        return;
    if (reasons_.holds(WaitReasons::roomFull))
        platform::WriteConsoleLogLine("Telemetry listener: " + std::to_string(waiting_.size())
                                      + " connections are waiting to be served"
                                      + (fewDescriptorsLeft ? " and few descriptors are left" : "")
                                      + "; each new one takes the place of the one waiting longest, which is closed");
    close(waiting_.begin()->first);  // the nearest its deadline
}

void PendingConnections::readMore(std::uint64_t id, const std::shared_ptr<Waiting>& waiting)
{
    // The buffer and the socket stay alive with the handler, also when the connection was closed meanwhile.
    waiting->socket.async_read_some(
        boost::asio::buffer(waiting->received),
        [this, id, waiting](const boost::system::error_code& error, std::size_t count) { onRead(id, error, count); });
}

void PendingConnections::onRead(std::uint64_t id, const boost::system::error_code& error, std::size_t count)
{
    const auto found = waiting_.find(id);
    if (found == waiting_.end())
        return;  // closed while the read was under way
    const std::shared_ptr<Waiting> waiting = found->second;
    if (error) {
        if (!waiting->opening.bytes().empty())
            postTelemetryEvent(-1, "unparsableTelemetryData");  // ended before its opening was whole
        close(id);
        return;
    }
    switch (waiting->opening.add(waiting->received.data(), count)) {
    case OpeningState::incomplete:
        readMore(id, waiting);
        return;
    case OpeningState::complete:
        handOverWhole();
        return;
    case OpeningState::rejected:
        postTelemetryEvent(-1, "unparsableTelemetryData");
        close(id);
        return;
    }
}

// Hands on every whole opening the limits allow, oldest first; the others are tried again after a pause. A stream that
// has ended without a frame is closed.
void PendingConnections::handOverWhole()
{
    const std::size_t left = free_.left();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const std::uint64_t id = it->first;
        Waiting& waiting = *it->second;
        ++it;  // handing over or closing erases this one only
        if (waiting.opening.state() != OpeningState::complete)
            continue;
        if (!takeWhatFollowed(waiting) || (waiting.ended && waiting.opening.isStream() && !waiting.opening.framed())) {
            close(id);
            continue;
        }
        const Wait wait = waitFor(waiting, left);
        if (wait == Wait::forDescriptors || wait == Wait::forServedOnes)
            break;  // as do the others
        if (wait == Wait::no)
            handOver(id);
    }
    armRetry();
}

// Reads, without waiting, what has come after a stream's whole opening while it is followed for its first frame;
// false when the connection failed.
bool PendingConnections::takeWhatFollowed(Waiting& waiting)
{
    boost::system::error_code error;
    waiting.socket.non_blocking(true, error);
    while (!waiting.ended && waiting.opening.awaitsFrame()) {
        const std::size_t count = waiting.socket.read_some(boost::asio::buffer(waiting.received), error);
        if (error == boost::asio::error::eof) {
            waiting.ended = true;
            waiting.opening.finish();
        } else if (error) {
            return error == boost::asio::error::would_block;
        }
        waiting.opening.add(waiting.received.data(), count);
    }
    return true;
}

// The descriptors that the connections handed on and still setting up will open.
std::size_t PendingConnections::promisedDescriptors() const
{
    return served_.settingUp() * std::size_t(limits_.descriptorsPerConnection);
}

// What keeps a whole opening waiting, each reason told once per episode. `left`: the descriptors the process had left
// when the pass began; those handed on since are promised.
PendingConnections::Wait PendingConnections::waitFor(const Waiting& waiting, std::size_t left)
{
    const std::size_t needed = std::size_t(limits_.descriptorReserve) + std::size_t(limits_.descriptorsPerConnection);
    if (!waiting.opening.framed() && served_.unframed() >= limits_.unframedConnections) {
        tellWait(WaitReasons::unframedConnections,
                 std::to_string(limits_.unframedConnections)
                     + " of the connections served have sent no whole frame yet, the most allowed");
        return Wait::forUnframedOnes;
    }
    if (served_.served() >= limits_.servedConnections) {
        tellWait(WaitReasons::servedConnections,
                 std::to_string(limits_.servedConnections) + " connections are served, the most allowed");
        return Wait::forServedOnes;
    }
    if (left < promisedDescriptors() + needed) {
        tellWait(WaitReasons::fewDescriptors,
                 "fewer than " + std::to_string(limits_.descriptorReserve) + " descriptors are left");
        return Wait::forDescriptors;
    }
    return Wait::no;
}

void PendingConnections::tellWait(WaitReasons::Reason reason, const std::string& why)
{
    if (reasons_.holds(reason))
        platform::WriteConsoleLogLine("Telemetry listener: " + why
                                      + "; connections whose opening is whole wait, until their deadline at most");
}

void PendingConnections::handOver(std::uint64_t id)
{
    const auto found = waiting_.find(id);
    const std::shared_ptr<Waiting> waiting = found->second;
    waiting_.erase(found);
    armTimer();
    try {
        std::unique_ptr<ConnectionSocket> connection = moveToOwnContext(waiting->socket, waiting->opening.bytes());
        connection->ticket = served_.serve(waiting->opening.framed());
        handover_(std::move(connection));
    } catch (const std::exception& error) {
        platform::WriteConsoleLogLine(std::string("Telemetry listener: a connection cannot be served: ") + error.what());
    }
    closeQuietly(waiting->socket);
}

void PendingConnections::close(std::uint64_t id)
{
    const auto found = waiting_.find(id);
    closeQuietly(found->second->socket);
    waiting_.erase(found);
    armTimer();
}

void PendingConnections::closeExpired()
{
    const auto now = std::chrono::steady_clock::now();
    while (!waiting_.empty() && waiting_.begin()->second->deadline <= now)
        close(waiting_.begin()->first);
}

void PendingConnections::armRetry()
{
    const bool whole = std::any_of(waiting_.begin(), waiting_.end(), [](const WaitingList::value_type& entry) {
        return entry.second->opening.state() == OpeningState::complete;
    });
    if (!whole || retryArmed_)
        return;
    retryArmed_ = true;
    retry_.expires_after(retryPause);
    retry_.async_wait([this](const boost::system::error_code& error) {
        retryArmed_ = false;
        if (!error)
            handOverWhole();
    });
}

// Deadlines come in the order of arrival: the timer waits for the oldest.
void PendingConnections::armTimer()
{
    if (waiting_.empty()) {
        armedFor_ = {};
        timer_.cancel();
        return;
    }
    const auto deadline = waiting_.begin()->second->deadline;
    if (deadline == armedFor_)
        return;
    armedFor_ = deadline;
    timer_.expires_at(deadline);
    timer_.async_wait([this](const boost::system::error_code& error) {
        if (error)
            return;  // re-armed or stopped
        armedFor_ = {};
        closeExpired();
        armTimer();
    });
}

}
