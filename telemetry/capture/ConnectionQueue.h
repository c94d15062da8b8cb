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
    // Queued bytes lent in place to the processing side; they go back to the queue, dropped from
    // it, when the block is destroyed. Empty when nothing was lent.
    class LentBlock {
    public:
        LentBlock() = default;
        LentBlock(LentBlock&& other) noexcept;
        LentBlock& operator=(LentBlock&& other) noexcept;
        ~LentBlock() { giveBack(); }

        const std::uint8_t* bytes() const { return block_.bytes; }
        std::size_t size() const { return block_.count; }
        explicit operator bool() const { return block_.count != 0; }

    private:
        friend class ConnectionQueue;
        LentBlock(ConnectionQueue& owner, ByteQueue::Block block) : owner_(&owner), block_(block) {}
        void giveBack();

        ConnectionQueue* owner_ = nullptr;
        ByteQueue::Block block_;
    };

    ConnectionQueue();
    ConnectionQueue(const ConnectionQueue&) = delete;
    ConnectionQueue& operator=(const ConnectionQueue&) = delete;

    // Reader side. Appends the bytes, in order, unless the processing side has closed; returns
    // whether they were taken. Never touches a lent block.
    bool append(const std::uint8_t* bytes, std::size_t count);
    bool append(const std::uint8_t* first, std::size_t firstCount, const std::uint8_t* second,
                std::size_t secondCount);
    // No more bytes will come; what is queued is still handed out.
    void finish();

    // Processing side, one call at a time. Waits for bytes and copies up to `count`; 0 once the
    // reader has finished and everything has been handed out.
    std::size_t take(std::uint8_t* destination, std::size_t count);
    // As take, but lends up to `limit` bytes that lie together in the queue instead of copying
    // them. Neither take nor lend may come while a block is lent.
    LentBlock lend(std::size_t limit);
    // Drops what is queued, refuses further bytes and wakes a waiting take or lend. A lent block
    // stays readable until it is given back, and its memory is freed then.
    void close();

    // Bytes waiting, not counting a lent block; 0 once closed.
    std::uint64_t size() const;
    bool isClosed() const;

private:
    // Waits for bytes; false once closed, or once the reader has finished and nothing is left.
    bool waitForBytes(std::unique_lock<std::mutex>& lock);
    void giveBack(std::size_t count);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::unique_ptr<ByteQueue> queue_;  // freed by close(), or when the lent block comes back
    std::size_t lentCount_ = 0;
    bool finished_ = false;
    bool closed_ = false;
};

}
