// The received bytes a connection's reader hands to its data-processing thread, under one mutex.
#pragma once

#include "telemetry/decoding/ByteQueue.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace telemetry {

class ConnectionQueue {
public:
    ConnectionQueue();
    ConnectionQueue(const ConnectionQueue&) = delete;
    ConnectionQueue& operator=(const ConnectionQueue&) = delete;

    // Reader side. Appends the bytes, in order, unless the processing side has closed; returns
    // whether they were taken.
    bool append(const std::uint8_t* bytes, std::size_t count);
    bool append(const std::uint8_t* first, std::size_t firstCount, const std::uint8_t* second,
                std::size_t secondCount);
    // No more bytes will come; what is queued is still handed out.
    void finish();

    // Processing side. Waits for bytes and copies up to `count`; 0 once the reader has finished
    // and everything has been handed out.
    std::size_t take(std::uint8_t* destination, std::size_t count);
    // Drops what is queued and refuses further bytes.
    void close();

    // Bytes waiting; 0 once closed.
    std::uint64_t size() const;
    bool isClosed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::unique_ptr<ByteQueue> queue_;
    bool finished_ = false;
};

}
