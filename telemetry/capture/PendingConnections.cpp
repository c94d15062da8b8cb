// The connections waiting for their opening: reading them, their deadlines, the full room, the handover.
#include "telemetry/capture/PendingConnections.h"

#include "telemetry/capture/MainThreadPump.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/descriptors/Descriptors.h"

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

bool descriptorsShort(int reserve) { return platform::descriptorsLeft() < static_cast<std::size_t>(reserve); }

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
    makeRoom(descriptorsShort(limits_.descriptorReserve));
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
    if (!fullReported_) {
        platform::WriteConsoleLogLine("Telemetry listener: " + std::to_string(waiting_.size())
                                      + " connections are waiting to be served"
                                      + (fewDescriptorsLeft ? " and few descriptors are left" : "")
                                      + "; each new one takes the place of the one waiting longest, which is closed");
        fullReported_ = true;
    }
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

// Hands on every whole opening the limits allow, oldest first; the others are tried again after a pause.
void PendingConnections::handOverWhole()
{
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const std::uint64_t id = it->first;
        Waiting& waiting = *it->second;
        ++it;  // handing over or closing erases this one only
        if (waiting.opening.state() != OpeningState::complete)
            continue;
        if (waiting.silent() && !takeWhatFollowed(waiting)) {
            close(id);
            continue;
        }
        const Wait wait = waitFor(waiting);
        if (wait == Wait::forDescriptors)
            break;  // as do the others
        if (wait == Wait::no)
            handOver(id);
    }
    armRetry();
}

// Reads what has come after a whole opening, without waiting; false when the connection failed.
bool PendingConnections::takeWhatFollowed(Waiting& waiting)
{
    boost::system::error_code error;
    waiting.socket.non_blocking(true, error);
    const std::size_t count = waiting.socket.read_some(boost::asio::buffer(waiting.received), error);
    if (error == boost::asio::error::eof) {
        waiting.ended = true;  // served, it ends at once
        return true;
    }
    if (error && error != boost::asio::error::would_block)
        return false;
    waiting.opening.add(waiting.received.data(), count);
    return true;
}

// What keeps a whole opening waiting is told once while connections wait.
PendingConnections::Wait PendingConnections::waitFor(const Waiting& waiting)
{
    Wait wait = Wait::no;
    std::string why;
    if (waiting.silent() && silent_.count() >= limits_.silentConnections) {
        wait = Wait::forSilentOnes;
        why = std::to_string(limits_.silentConnections)
              + " of the connections served have sent nothing after their opening, the most allowed";
    } else if (descriptorsShort(limits_.descriptorReserve)) {
        wait = Wait::forDescriptors;
        why = "fewer than " + std::to_string(limits_.descriptorReserve) + " descriptors are left";
    }
    if (wait != Wait::no && !waitReported_) {
        platform::WriteConsoleLogLine("Telemetry listener: " + why
                                      + "; connections whose opening is whole wait, until their deadline at most");
        waitReported_ = true;
    }
    return wait;
}

void PendingConnections::handOver(std::uint64_t id)
{
    const auto found = waiting_.find(id);
    const std::shared_ptr<Waiting> waiting = found->second;
    waiting_.erase(found);
    armTimer();
    try {
        std::unique_ptr<ConnectionSocket> connection = moveToOwnContext(waiting->socket, waiting->opening.bytes());
        if (waiting->silent())
            connection->silence = silent_.mark();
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
    if (waiting_.empty())
        fullReported_ = waitReported_ = false;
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
