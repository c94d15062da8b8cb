// The reader thread of one runtime connection.
#include "telemetry/capture/Worker.h"

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/ClientConfigText.h"
#include "telemetry/capture/DataProcessorThread.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/NativeObjectOutputImpl.h"
#include "telemetry/capture/OwnedNoltContext.h"
#include "telemetry/capture/RunCatching.h"
#include "telemetry/capture/ThreadCount.h"
#include "telemetry/database/DatabaseRecords.h"
#include "telemetry/database/RunList.h"
#include "telemetry/decoding/telemetryRequest.h"

#include "platform/consolelog/ConsoleLog.h"

#include <boost/asio/error.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

namespace telemetry {

namespace {

// Each connection gets a Worker on a detached thread, which adds a run, reads the socket block by
// block and appends stream bytes to the queue shared with the processor thread. The first bytes
// decide whether the connection is a telemetry stream, a configuration request or neither. Other
// threads only post commands; the worker's thread writes them between reads. At the end the queue
// is finished and the processor joined before the socket closes, and a run that received no stream
// is closed.
constexpr const char* communicationErrorText =
    "$$$/tavrel/app/Log/TelemetryCommunicationError=There was a problem with the telemetry connection. "
    "Please try again.";
constexpr std::chrono::milliseconds rateReportInterval(3000);
// In received bytes, so that memory is not checked after every block.
constexpr std::uint64_t memoryCheckInterval = 1000000;

// The connections whose threads still run.
ThreadCount& liveConnections()
{
    static ThreadCount* live = new ThreadCount;  // detached threads may end during exit
    return *live;
}

}

void Worker::start(std::unique_ptr<ConnectionSocket> connection)
{
    auto worker = std::make_shared<Worker>(std::move(connection));
    // Counted before the thread exists, so a wait that begins right after start() cannot miss it.
    liveConnections().started();
    try {
        // The thread drops its own reference before counting itself out; if that was the last one,
        // the worker is destroyed before waitForAllConnections() can return.
        std::thread([worker = std::move(worker)]() mutable {
            worker->run();
            worker.reset();
            liveConnections().ended();
        }).detach();
    } catch (...) {
        liveConnections().ended();  // no thread could be made; the connection closes with the worker
        throw;
    }
}

bool Worker::waitForAllConnections(std::chrono::milliseconds timeout)
{
    return liveConnections().waitUntilNone(timeout);
}

Worker::Worker(std::unique_ptr<ConnectionSocket> connection)
    : connection_(std::move(connection)), lastRateReport_(std::chrono::steady_clock::now())
{
}

Worker::~Worker() = default;

bool Worker::sendCommand(std::string_view command, std::optional<std::string_view> argument)
{
    if (ended_)
        return false;
    // Posted before the wake, so that drainCommands() finds the command when the wake ends
    // waitForWakeUp().
    commands_.post(command, argument);
    wake();
    return true;
}

void Worker::stop(Run*)
{
    // Cleared before the cancel is posted: onReadError() takes an aborted read for a deliberate
    // stop only when this is already false. The cancel itself runs on the worker's thread, as a
    // socket must not be used from two threads at once.
    running_ = false;
    boost::asio::post(connection_->context, [this] {
        boost::system::error_code ignored;
        connection_->socket.cancel(ignored);
    });
}

bool Worker::isActive() const { return active_; }

std::uint64_t Worker::getStreamedBytes() const { return queue_.size(); }

void Worker::wake()
{
    // An empty handler is enough, since run_one() returns after running any handler.
    boost::asio::post(connection_->context, [] {});
}

void Worker::run()
{
    // Two separate catches, so that endConnection() runs even when setting up or serving has
    // thrown.
    runCatching(
        [this] {
            if (setUp())
                serve();
        },
        [this](const std::exception* error) { reportUnexpected(error); });
    runCatching([this] { endConnection(); }, platform::LogExceptionWithStack);
}

void Worker::reportUnexpected(const std::exception* error)
{
    platform::LogExceptionWithStack(error);
    postSeriousError(runIndex_);
}

bool Worker::setUp()
{
    {
        RunListGuard list(true);
        runIndex_ = static_cast<std::int32_t>(list.list().addRun());
    }
    serialisation_ = std::make_unique<OwnedNoltContext>();
    output_ = std::make_unique<NativeObjectOutputImpl>(&serialisation_->context, connection_->socket);
    {
        RunGuard guard(static_cast<std::uint32_t>(runIndex_), true);
        // The run list is unlocked between adding the run and this lookup, so the run may be gone
        // again.
        Run* run = guard.run();
        if (!run)
            return false;
        run->openCaptureFile(shared_from_this(), ".kvl");
        processor_ = std::make_unique<DataProcessorThread>(static_cast<std::uint32_t>(runIndex_), *run->database,
                                                           queue_, *this);
    }
    processor_->start();
    boost::system::error_code error;
    // A peer whose address cannot be read counts as remote, so writeConfiguration() removes the
    // password from what it sends.
    const auto peer = connection_->socket.remote_endpoint(error);
    peerIsLoopback_ = !error && peer.address().is_loopback();
    receiveBuffer_.resize(receiveBufferSize);
    // Set last: after an early return or a throw above it stays false, and endConnection() closes
    // the run without posting an activity change.
    setUp_ = true;
    return true;
}

void Worker::serve()
{
    // Without this guard, run_one() would return at once whenever no operation is pending, and the
    // configuration wait would spin.
    const auto work = boost::asio::make_work_guard(connection_->context);
    if (!acceptFirstBytes())
        return;
    while (running_) {
        std::size_t received = 0;
        if (configurationMode_) {
            waitForWakeUp();
        } else {
            boost::system::error_code error;
            received = receive(error);
            if (error) {
                onReadError(error);
                break;
            }
            if (received != 0)
                connection_->silence.reset();
        }
        bytesReceived_ += received;
        if (!accept(receiveBuffer_.data(), received))
            break;
        drainCommands();
        if (!configurationMode_)
            reportRate();
        // Checked after the block was accepted, so the block that crosses a limit is still in the
        // queue.
        if (!withinLimits())
            break;
    }
}

// The bytes the listener read to learn what the connection carries, taken as the connection's first block.
bool Worker::acceptFirstBytes()
{
    const std::vector<std::uint8_t> first = std::move(connection_->firstBytes);
    bytesReceived_ += first.size();
    // Without first bytes this returns true and reading begins.
    return accept(first.data(), first.size());
}

std::size_t Worker::receive(boost::system::error_code& error)
{
    std::size_t received = 0;
    bool done = false;
    connection_->socket.async_read_some(boost::asio::buffer(receiveBuffer_),
                                        [&](const boost::system::error_code& result, std::size_t count) {
                                            error = result;
                                            received = count;
                                            done = true;
                                        });
    // Handlers posted by wake() and stop() run here too. The loop goes on until the read's own
    // handler has run, because that handler writes to this function's locals.
    while (!done)
        connection_->context.run_one();
    return received;
}

void Worker::waitForWakeUp() { connection_->context.run_one(); }

void Worker::onReadError(const boost::system::error_code& error)
{
    // A peer that closes or resets ends the connection normally; it is reported only if bytes came
    // but were too few to tell their kind.
    if (error == boost::asio::error::eof || error == boost::asio::error::connection_reset) {
        if (detector_.kind() == ConnectionKind::undecided && bytesReceived_ > 0)
            postTelemetryEvent(runIndex_, "unparsableTelemetryData");
        return;
    }
    if (error == boost::asio::error::operation_aborted && !running_)
        return;  // cut short by stop()
    const std::runtime_error message("Telemetry communication error: " + std::to_string(error.value()) + ", "
                                     + error.message());
    platform::LogExceptionWithStack(&message);
    postErrorText(runIndex_, communicationErrorText);
}

bool Worker::accept(const std::uint8_t* block, std::size_t count)
{
    // The kind is decided once; later blocks bypass the detector.
    if (streamStarted_) {
        queue_.append(block, count);
        return true;
    }
    if (configurationMode_ || count == 0)
        return true;
    switch (detector_.examine(block, count)) {
    case ConnectionKind::undecided:
        return true;
    case ConnectionKind::clientConfigRequest:
        // From here on the socket is no longer read; the worker waits for the configuration to
        // arrive as a command.
        configurationMode_ = true;
        postClientConfigRequest(shared_from_this());
        return true;
    case ConnectionKind::notTelemetry:
        postTelemetryEvent(runIndex_, "unparsableTelemetryData");
        return false;
    case ConnectionKind::telemetryStream:
        streamStarted_ = true;
        postNewRun(runIndex_);
        // Bytes held while the kind was undecided go first, so the queue has the stream from its
        // start: 3 held bytes and a deciding block of 10 queue 13.
        queue_.append(detector_.heldBytes(), detector_.heldCount(), block, count);
        return true;
    }
    return false;
}

void Worker::drainCommands()
{
    while (std::optional<CommandRecord> record = commands_.take())
        writeCommand(*record);
}

void Worker::writeCommand(const CommandRecord& record)
{
    if (record.parameter) {
        telemetryRequest<const char*> request(record.method.c_str(), record.parameter->c_str(), 0);
        output_->writeObject(&request);
        output_->flush();
    } else if (configurationMode_) {
        // In configuration mode the command's name is the configuration text itself. It is sent
        // once, without request framing, then stop() ends the loop; the early return keeps the
        // text from logCommand().
        writeConfiguration(record.method);
        stop(nullptr);
        return;
    } else {
        telemetryRequest<std::int32_t> request(record.method.c_str(), 0, 0);
        output_->writeObject(&request);
        output_->flush();
    }
    processor_->logCommand(record.method, record.parameter);
}

void Worker::writeConfiguration(const std::string& text)
{
    const std::string sent = peerIsLoopback_ ? text : withoutPassword(text);
    boost::system::error_code error;
    boost::asio::write(connection_->socket, boost::asio::buffer(sent), error);
    if (error)
        throw boost::system::system_error(error, "write");
}

void Worker::reportRate()
{
    const auto now = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastRateReport_);
    // Past this line elapsed is at least 3001 ms, so the division below cannot be by zero.
    if (elapsed <= rateReportInterval)
        return;
    // Bytes since the last report, per second: 6000000 bytes in 4000 ms give 1500000.
    const std::uint64_t rate = (bytesReceived_ - bytesAtLastRateReport_) * 1000 / elapsed.count();
    {
        RunGuard guard(static_cast<std::uint32_t>(runIndex_), true);
        Run* run = guard.run();
        if (run && !queue_.isClosed()) {
            const std::uint32_t name = internString(run->database->strings, "bytesPerSecond");
            run->database->targetAppStatus[name] = {StatusValue::integer, static_cast<std::int64_t>(rate)};
        }
    }
    postTelemetryEvent(runIndex_, "statusChange");
    lastRateReport_ = now;
    bytesAtLastRateReport_ = bytesReceived_;
}

bool Worker::withinLimits()
{
    const std::uint64_t dataLimit = getDataLimit();
    // A limit of 0 means no limit.
    if (dataLimit != 0 && bytesReceived_ > dataLimit) {
        postTelemetryEvent(runIndex_, "sizeLimitReached");
        return false;
    }
    if (bytesReceived_ - bytesAtLastMemoryCheck_ > memoryCheckInterval) {
        if (isOverMemoryLimit()) {
            postTelemetryEvent(runIndex_, "memoryLimitReached_LoadingStopped");
            return false;
        }
        // Moved only after a passed check, so the next one comes more than 1000000 bytes later.
        bytesAtLastMemoryCheck_ = bytesReceived_;
    }
    return true;
}

void Worker::endConnection()
{
    // Set first, so that sendCommand() refuses commands that would no longer be written.
    ended_ = true;
    running_ = false;
    if (processor_) {
        // Marks the end of the data before the join, which waits for the processor thread; that
        // thread uses the queue and this worker, so it must end before either goes.
        queue_.finish();
        processor_->join();
        processor_.reset();
    }
    active_ = false;
    // The output holds a pointer to the serialisation context and therefore goes first.
    output_.reset();
    serialisation_.reset();
    // A run that received a stream stays in the list after its connection ends.
    if (runIndex_ >= 0 && (!setUp_ || configurationMode_ || !streamStarted_)) {
        RunListGuard list(true);
        list.list().closeRun(static_cast<std::uint32_t>(runIndex_));
    }
    if (setUp_)
        postTelemetryEvent(runIndex_, "activityChange");
    boost::system::error_code error;
    connection_->socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, error);
    boost::system::error_code ignored;
    connection_->socket.close(ignored);
    // Thrown only once the socket is closed; a peer already gone (not_connected) is no error here.
    if (error && error != boost::asio::error::not_connected)
        throw boost::system::system_error(error, "shutdown");
}

}
