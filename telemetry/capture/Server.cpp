// The telemetry listener thread: bind, advertise, accept with asynchronous accepts until stopped, and serve the
// accepted connections until their opening is whole.
#include "telemetry/capture/Server.h"

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/database/RunList.h"

#include "platform/consolelog/ConsoleLog.h"
#include "platform/sockets/CloseOnExecSockets.h"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <exception>
#include <limits>
#include <string>
#include <utility>

namespace telemetry {

namespace {

using boost::asio::ip::tcp;

constexpr const char* netServiceFailure =
    "$$$/tavrel/app/Log/FailedToStartNetService=Failed to start net service. Pelisca will not be recognized by "
    "the Pelisca Companion App on mobile devices. The most likely reason is you did not run the Pelisca "
    "installer, or lack sufficient user privileges.";

constexpr std::chrono::milliseconds firstRetryDelay(50);
constexpr std::chrono::milliseconds longestRetryDelay(1000);

}

Server::Server(std::uint16_t port, bool advertise, ConnectionStarter starter,
               std::unique_ptr<TelemetryServiceAdvertiser> advertiser, PendingConnectionLimits pendingLimits)
    : port_(port),
      advertise_(advertise),
      starter_(std::move(starter)),
      advertiser_(std::move(advertiser)),
      pendingLimits_(pendingLimits)
{
}

Server::~Server() { stop(); }

void Server::start()
{
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void Server::stop()
{
    running_ = false;
    boost::asio::post(io_, [this] {
        boost::system::error_code ignored;
        if (acceptor_)
            acceptor_->close(ignored);
        retry_.cancel();
        if (pending_)
            pending_->closeAll();
    });
    if (thread_.joinable())
        thread_.join();
}

std::uint16_t Server::waitUntilListening()
{
    std::unique_lock<std::mutex> lock(phaseMutex_);
    phaseChanged_.wait(lock, [this] { return phase_ != Phase::starting; });
    return phase_ == Phase::listening ? boundPort_ : 0;
}

void Server::setPhase(Phase phase, std::uint16_t boundPort)
{
    {
        std::lock_guard<std::mutex> lock(phaseMutex_);
        phase_ = phase;
        boundPort_ = boundPort;
    }
    phaseChanged_.notify_all();
}

void Server::run()
{
    try {
        listenAndAccept();
    } catch (const boost::system::system_error& error) {
        if (error.code() == boost::asio::error::address_in_use)
            postTelemetryEvent(-1, "socketNotAvailable", std::int32_t{port_});
        else
            reportError(&error);
    } catch (const std::exception& error) {
        reportError(&error);
    } catch (...) {
        reportError(nullptr);
    }
    boost::system::error_code ignored;
    if (acceptor_)
        acceptor_->close(ignored);
    pending_.reset();
    acceptor_.reset();
    advertiser_->withdraw();
    setPhase(Phase::ended);
}

void Server::reportError(const std::exception* error)
{
    if (!running_)
        return;  // the acceptor was closed by stop()
    platform::LogExceptionWithStack(error);
    postSeriousError(-1);
}

void Server::listenAndAccept()
{
    boost::system::error_code error;
    acceptor_.emplace(io_);
    platform::openCloseOnExec(*acceptor_, tcp::v4(), error);
    if (!error)
        acceptor_->set_option(tcp::acceptor::reuse_address(true), error);
    if (!error)
        acceptor_->bind(tcp::endpoint(boost::asio::ip::address_v4::any(), port_), error);
    if (!error)
        acceptor_->listen(std::numeric_limits<int>::max(), error);
    if (!error)
        acceptor_->native_non_blocking(true, error);  // connections are taken once the reactor saw one waiting
    if (error) {
        postTelemetryEvent(-1, "socketNotAvailable", std::int32_t{port_});
        return;
    }
    const std::uint16_t boundPort = acceptor_->local_endpoint().port();
    if (advertise_ && !advertiser_->advertiseTelemetryService(boundPort))
        postErrorText(-1, netServiceFailure);
    pending_.emplace(io_, starter_, pendingLimits_);
    setPhase(Phase::listening, boundPort);
    acceptNext();
    io_.run();
}

void Server::acceptNext()
{
    if (!running_ || !acceptor_->is_open())
        return;
    // Asio's own accept gives descriptors that programs started meanwhile would keep: the listener waits for a
    // connection and takes it itself.
    acceptor_->async_wait(tcp::acceptor::wait_read, [this](boost::system::error_code error) {
        tcp::socket peer(io_);
        if (!error && !platform::acceptCloseOnExec(*acceptor_, peer, error) && !error)
            acceptNext();  // it went away before it was taken
        else
            onAccepted(error, std::move(peer));
    });
}

void Server::onAccepted(const boost::system::error_code& error, tcp::socket peer)
{
    if (!running_)
        return;
    if (error) {
        backOff(error);
        return;
    }
    if (retryDelay_.count() != 0) {
        platform::WriteConsoleLogLine("Telemetry listener: accepting connections again");
        retryDelay_ = std::chrono::milliseconds(0);
    }
    if (isOverMemoryLimit())
        refuse(peer);
    else {
        refusing_ = false;
        pending_->add(std::move(peer));
    }
    acceptNext();
}

// Over the memory limit, a connection is closed unread. The refusals are told once per episode, so that runtimes
// retrying all the while cost the user one report, not one a try: an episode ends when a connection is taken in again,
// or when runs were closed since it began (the user made room, and a refusal after it is news).
void Server::refuse(tcp::socket& peer)
{
    boost::system::error_code ignored;
    peer.close(ignored);
    const std::uint64_t closedRuns = processRunList().closedCount();
    if (refusing_ && closedRuns == closedRunsWhenRefusing_)
        return;
    refusing_ = true;
    closedRunsWhenRefusing_ = closedRuns;
    platform::WriteConsoleLogLine("Telemetry listener: over the memory limit; new connections are refused until "
                                  "the program is back under it");
    postTelemetryEvent(-1, "memoryLimitReached_OpenRefused");
}

// Out of descriptors or memory, say: listening goes on after a pause, so that connections ending meanwhile make room.
void Server::backOff(const boost::system::error_code& error)
{
    if (retryDelay_.count() == 0)
        platform::WriteConsoleLogLine("Telemetry listener: accepting a connection failed (" + error.message()
                                      + "); trying again");
    retryDelay_ = std::clamp(retryDelay_ * 2, firstRetryDelay, longestRetryDelay);
    retry_.expires_after(retryDelay_);
    retry_.async_wait([this](const boost::system::error_code& cancelled) {
        if (!cancelled)
            acceptNext();
    });
}

}
