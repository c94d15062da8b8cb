// The data-processing thread of a runtime connection: decodes the received bytes into the run and keeps its capture.
#pragma once

#include "telemetry/capture/ConnectionQueue.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryInputStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace telemetry {

class TelemetryDataBase;
class TelemetryDataBaseBuilder;
class TelemetryStreamDecoder;

class DataProcessorThread {
public:
    static constexpr std::size_t pieceSize = 50000;

    // Called with the run locked; `database` is the run's. `source` is stopped when decoding fails. `onFirstFrame`,
    // if any, is called on the thread once the run holds a frame, with the run locked.
    DataProcessorThread(std::uint32_t runIndex, TelemetryDataBase& database, ConnectionQueue& queue,
                        ITelemetryInputStream& source, RunList& runs = processRunList(),
                        std::function<void()> onFirstFrame = {});
    // Waits for the thread.
    ~DataProcessorThread();
    DataProcessorThread(const DataProcessorThread&) = delete;
    DataProcessorThread& operator=(const DataProcessorThread&) = delete;

    void start();
    // Returns once the queue has been decoded to its end (see ConnectionQueue::finish) or decoding
    // failed, the builder detached and the capture file closed.
    void join();

    // Any thread: writes a command sent to the runtime to the builder's debug metric log, if any.
    void logCommand(std::string_view method, std::optional<std::string_view> parameter);

private:
    void run();
    void decodeQueue();
    bool processPiece(const std::uint8_t* bytes, std::size_t count);
    // Decodes under the run's exclusive lock; false when the run is gone or decoding failed.
    template <typename Decode>
    bool withRun(Decode decode);
    void noteFrame(const Run& run);
    void finish();
    void reportUnexpected(const std::exception* error);

    std::unique_ptr<TelemetryDataBaseBuilder> builder_;  // freed under builderLock_
    std::mutex builderLock_;
    std::uint32_t runIndex_;
    std::unique_ptr<TelemetryStreamDecoder> decoder_;  // the stream reader over the dispatcher
    ITelemetryInputStream& source_;
    ConnectionQueue& queue_;
    RunList& runs_;
    std::function<void()> onFirstFrame_;
    bool framed_ = false;  // onFirstFrame_ was called
    std::thread thread_;
};

}
