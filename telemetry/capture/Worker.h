// The reader of one runtime connection: makes the run, feeds its data-processing thread, writes commands to the runtime.
#pragma once

#include "telemetry/capture/CommandPort.h"
#include "telemetry/capture/ConnectionKindDetector.h"
#include "telemetry/capture/ConnectionQueue.h"
#include "telemetry/capture/ConnectionSocket.h"
#include "telemetry/database/TelemetryInputStream.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace telemetry {

class DataProcessorThread;
class NativeObjectOutputImpl;
struct OwnedNoltContext;

class Worker final : public ITelemetryInputStream, public std::enable_shared_from_this<Worker> {
public:
    static constexpr std::size_t receiveBufferSize = 200000;

    // Serves the connection, beginning with its first bytes, on a thread of its own that nobody joins.
    static void start(std::unique_ptr<ConnectionSocket> connection);
    // Waits until every connection started so far has ended; false when `timeout` passed first.
    static bool waitForAllConnections(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

    explicit Worker(std::unique_ptr<ConnectionSocket> connection);
    ~Worker() override;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Queued until the next read completes (in configuration mode at once); false once the
    // connection has ended.
    bool sendCommand(std::string_view command, std::optional<std::string_view> argument) override;
    // Ends the connection; a read in progress is cut short. What it had received is still decoded.
    void stop(Run* run) override;
    // Until the connection has ended with every byte it received decoded: a run that turns inactive holds them all.
    bool isActive() const override;
    std::uint64_t getStreamedBytes() const override;

private:
    void run();
    bool setUp();
    void serve();
    bool acceptFirstBytes();
    std::size_t receive(boost::system::error_code& error);
    void waitForWakeUp();
    void onReadError(const boost::system::error_code& error);
    bool accept(const std::uint8_t* block, std::size_t count);
    void drainCommands();
    void writeCommand(const CommandRecord& record);
    void writeConfiguration(const std::string& text);
    void reportRate();
    bool withinLimits();
    void endConnection();
    void reportUnexpected(const std::exception* error);
    void wake();

    std::unique_ptr<ConnectionSocket> connection_;
    std::int32_t runIndex_ = -1;
    std::atomic<bool> running_{true};
    std::atomic<bool> ended_{false};
    std::atomic<bool> active_{true};
    bool setUp_ = false;
    std::uint64_t bytesReceived_ = 0;
    bool streamStarted_ = false;
    ConnectionQueue queue_;
    std::unique_ptr<DataProcessorThread> processor_;
    std::chrono::steady_clock::time_point lastRateReport_;
    std::uint64_t bytesAtLastRateReport_ = 0;
    std::uint64_t bytesAtLastMemoryCheck_ = 0;
    bool configurationMode_ = false;
    bool peerIsLoopback_ = false;
    ConnectionKindDetector detector_;
    std::unique_ptr<OwnedNoltContext> serialisation_;
    std::unique_ptr<NativeObjectOutputImpl> output_;
    CommandPort commands_;
    std::vector<std::uint8_t> receiveBuffer_;
};

}
