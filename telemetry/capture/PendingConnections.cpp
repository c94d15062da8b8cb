// The connections waiting for their opening: reading them, their deadlines, the full room, the handover.
#include "telemetry/capture/PendingConnections.h"

#include "telemetry/capture/MainThreadPump.h"

#include "platform/consolelog/ConsoleLog.h"

#include <boost/asio/buffer.hpp>

#include <sys/resource.h>
#include <unistd.h>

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

// Whether the process has fewer than `reserve` descriptors left, judged by the one it was just given: the system
// gives the lowest free one, so every descriptor below it is taken.
bool descriptorsShort(tcp::socket& newest, int reserve)
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return false;
    return static_cast<rlim_t>(newest.native_handle()) + static_cast<rlim_t>(reserve) >= files.rlim_cur;
}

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
    : handover_(std::move(handover)), limits_(limits), timer_(io)
{
}

PendingConnections::~PendingConnections() { closeAll(); }

void PendingConnections::add(tcp::socket socket)
{
    makeRoom(descriptorsShort(socket, limits_.descriptorReserve));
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
}

void PendingConnections::makeRoom(bool fewDescriptorsLeft)
{
    if ((waiting_.size() < limits_.capacity && !fewDescriptorsLeft) || waiting_.empty())
        return;
    if (!fullReported_) {
        platform::WriteConsoleLogLine("Telemetry listener: " + std::to_string(waiting_.size())
                                      + " connections are waiting for their opening"
                                      + (fewDescriptorsLeft ? " and few descriptors are left" : "")
                                      + "; the oldest are closed to make room for new ones");
        fullReported_ = true;
    }
    auto oldest = waiting_.begin();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (it->second->opening.bytes().empty()) {
            oldest = it;
            break;
        }
    }
    close(oldest->first);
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
        handOver(id);
        return;
    case OpeningState::rejected:
        postTelemetryEvent(-1, "unparsableTelemetryData");
        close(id);
        return;
    }
}

void PendingConnections::handOver(std::uint64_t id)
{
    const auto found = waiting_.find(id);
    const std::shared_ptr<Waiting> waiting = found->second;
    waiting_.erase(found);
    armTimer();
    try {
        handover_(moveToOwnContext(waiting->socket, waiting->opening.bytes()));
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
        fullReported_ = false;
    armTimer();
}

void PendingConnections::closeExpired()
{
    const auto now = std::chrono::steady_clock::now();
    while (!waiting_.empty() && waiting_.begin()->second->deadline <= now)
        close(waiting_.begin()->first);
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
