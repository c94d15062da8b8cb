// The data-processing thread of a runtime connection.
#include "telemetry/capture/DataProcessorThread.h"

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/FirstFrame.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/MetricsLoggerBase.h"
#include "telemetry/capture/RunBuilderAttachment.h"
#include "telemetry/capture/RunCatching.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include "platform/consolelog/ConsoleLog.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace telemetry {

namespace {

// A run's exclusive lock, with the list's lock held only while the run is found: the list's writers (a new
// connection's run, a run closed) and the main thread queued behind them need not wait for a piece's decoding. The
// run stays open meanwhile, since closing it takes its exclusive lock.
class DecodingLock {
public:
    DecodingLock(std::uint32_t id, RunList& runs)
    {
        RunListGuard list(false, runs);
        run_ = runs.getRun(id, true);
    }
    ~DecodingLock()
    {
        if (run_)
            run_->unlock(true);
    }
    DecodingLock(const DecodingLock&) = delete;
    DecodingLock& operator=(const DecodingLock&) = delete;

    Run* run() const { return run_; }

private:
    Run* run_ = nullptr;
};

}

DataProcessorThread::DataProcessorThread(std::uint32_t runIndex, TelemetryDataBase& database, ConnectionQueue& queue,
                                         ITelemetryInputStream& source, RunList& runs,
                                         std::function<void()> onFirstFrame)
    : builder_(std::make_unique<TelemetryDataBaseBuilder>(database, getStartInThreeDStandby())),
      runIndex_(runIndex),
      decoder_(std::make_unique<TelemetryStreamDecoder>(database.strings, *builder_)),
      source_(source),
      queue_(queue),
      runs_(runs),
      onFirstFrame_(std::move(onFirstFrame))
{
}

DataProcessorThread::~DataProcessorThread() { join(); }

// The builder is attached before the thread runs: the run is announced at its first bytes, which may be before the
// thread's first step, and the announcement reads the builder (whether the run records in 3D standby).
void DataProcessorThread::start()
{
    attachRunBuilder(runIndex_, builder_.get(), runs_);
    thread_ = std::thread([this] { run(); });
}

void DataProcessorThread::join()
{
    if (thread_.joinable())
        thread_.join();
}

void DataProcessorThread::run()
{
    runCatching([this] { decodeQueue(); }, [this](const std::exception* error) { reportUnexpected(error); });
    runCatching([this] { finish(); }, platform::LogExceptionWithStack);
}

void DataProcessorThread::decodeQueue()
{
    while (const ConnectionQueue::LentBlock piece = queue_.lend(pieceSize)) {
        if (!processPiece(piece.bytes(), piece.size())) {
            source_.stop(nullptr);
            return;
        }
    }
    withRun([this](Run& run) {
        run.parsedLength = decoder_->finish();
        noteFrame(run);
        run.recordCaptureLoss();
    });
}

bool DataProcessorThread::processPiece(const std::uint8_t* bytes, std::size_t count)
{
    return withRun([&](Run& run) {
        std::size_t fed = 0;
        if (const std::optional<std::size_t> kept = run.write(bytes, count)) {
            // The capture file ends inside these bytes: what it holds is counted once its part of them is decoded.
            fed = *kept;
            if (fed > 0)
                run.parsedLength = decoder_->feed(bytes, fed);
            run.noteCaptureKept();
        }
        if (fed < count)
            run.parsedLength = decoder_->feed(bytes + fed, count - fed);
        noteFrame(run);
        run.recordCaptureLoss();
    });
}

void DataProcessorThread::noteFrame(const Run& run)
{
    if (framed_ || !holdsAFrame(*run.database))
        return;
    framed_ = true;
    if (onFirstFrame_)
        onFirstFrame_();
}

template <typename Decode>
bool DataProcessorThread::withRun(Decode decode)
{
    try {
        const DecodingLock guard(runIndex_, runs_);
        Run* run = guard.run();
        if (!run)
            return false;  // closed by the user
        decode(*run);
        return true;
    } catch (const UnsupportedTelemetryVersion& error) {
        postTelemetryEvent(static_cast<std::int32_t>(runIndex_), "telemetryStreamOpenVersionMismatch",
                           error.isTooOld());
    } catch (const UnparsableTelemetryData& error) {
        platform::WriteConsoleLogLine("Telemetry stream of run " + std::to_string(runIndex_)
                                      + " ended: " + error.what());
        postTelemetryEvent(static_cast<std::int32_t>(runIndex_), "unparsableTelemetryData");
    }
    return false;
}

void DataProcessorThread::reportUnexpected(const std::exception* error)
{
    platform::LogExceptionWithStack(error);
    if (!queue_.isClosed())
        postSeriousError(static_cast<std::int32_t>(runIndex_));
    source_.stop(nullptr);
}

void DataProcessorThread::finish()
{
    queue_.close();
    detachRunBuilder(runIndex_, runs_);
    {
        RunGuard guard(runIndex_, true, runs_);
        if (Run* run = guard.run())
            run->closeCaptureFile();
    }
    decoder_.reset();
    std::lock_guard<std::mutex> lock(builderLock_);
    builder_.reset();
}

void DataProcessorThread::logCommand(std::string_view method, std::optional<std::string_view> parameter)
{
    std::lock_guard<std::mutex> lock(builderLock_);
    if (builder_)
        if (MetricsLoggerBase* logger = builder_->getMetricsLogger())
            logger->logCommand(method, parameter);
}

}
