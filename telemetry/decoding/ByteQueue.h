// ByteQueue.h: the first-in first-out buffer of raw telemetry bytes between socket and decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace telemetry {

// Not thread-safe: its one writer and one reader hold the connection's mutex around every call.
class ByteQueue {
public:
    static constexpr size_t kChunkSize = 100000;

    // Queued bytes that lie together in one chunk.
    struct Block {
        const uint8_t* bytes = nullptr;
        size_t count = 0;
    };

    ByteQueue() = default;
    ByteQueue(const ByteQueue&) = delete;
    ByteQueue& operator=(const ByteQueue&) = delete;

    void write(const uint8_t* bytes, size_t count);
    // Copies up to `count` bytes from the front and returns how many it copied.
    size_t read(uint8_t* destination, size_t count);
    // Up to `limit` bytes from the front, in place. They stay queued, and writes leave them as
    // they are, until consume() drops them; no other read may come in between.
    Block front(size_t limit);
    // Drops `count` bytes of the block front() returned last.
    void consume(size_t count) { readPosition_ += count; }
    size_t size() const;

private:
    using Chunk = std::unique_ptr<uint8_t[]>;

    // The bytes readable in the front chunk, after recycling a front chunk read whole; 0 when
    // nothing is queued.
    size_t readableInFront();

    std::deque<Chunk> chunks_;
    std::vector<Chunk> spares_;
    size_t readPosition_ = 0;
    size_t writePosition_ = 0;
};

}
