// ByteQueue.cpp: chunked appends, copying and in-place reads, recycling of emptied chunks.
#include "telemetry/decoding/ByteQueue.h"

#include <algorithm>
#include <cstring>

namespace telemetry {

// Queues bytes in chunks of kChunkSize: writes fill the last chunk, reads empty the first, and a
// chunk read whole goes to the spares for a later write. readPosition_ belongs to the first chunk
// and writePosition_ to the last, which may be the same one. Every chunk before the last is full,
// and the counting below relies on that.
void ByteQueue::write(const uint8_t* bytes, size_t count)
{
    while (count != 0) {
        if (chunks_.empty() || writePosition_ == kChunkSize) {
            if (spares_.empty()) {
                chunks_.emplace_back(new uint8_t[kChunkSize]);
            } else {
                chunks_.push_back(std::move(spares_.back()));
                spares_.pop_back();
            }
            writePosition_ = 0;
        }
        const size_t n = std::min(count, kChunkSize - writePosition_);
        std::memcpy(chunks_.back().get() + writePosition_, bytes, n);
        writePosition_ += n;
        bytes += n;
        count -= n;
    }
}

size_t ByteQueue::readableInFront()
{
    // A lone chunk that is read to its end stays in place, even a full one. After 100000 bytes are
    // written and read this returns 0; the next write adds a second chunk, and only then does the
    // next read recycle the first.
    if (chunks_.empty() || (chunks_.size() == 1 && readPosition_ == writePosition_))
        return 0;
    if (readPosition_ == kChunkSize) {
        spares_.push_back(std::move(chunks_.front()));
        chunks_.pop_front();
        readPosition_ = 0;
    }
    return (chunks_.size() == 1 ? writePosition_ : kChunkSize) - readPosition_;
}

size_t ByteQueue::read(uint8_t* destination, size_t count)
{
    size_t copied = 0;
    while (copied < count) {
        const size_t readable = readableInFront();
        if (readable == 0)
            break;
        const size_t n = std::min(count - copied, readable);
        std::memcpy(destination + copied, chunks_.front().get() + readPosition_, n);
        readPosition_ += n;
        copied += n;
    }
    return copied;
}

ByteQueue::Block ByteQueue::front(size_t limit)
{
    const size_t readable = readableInFront();
    if (readable == 0)
        return {};
    // The block stops at the chunk's end, so it can be shorter than the limit although more bytes
    // are queued.
    return {chunks_.front().get() + readPosition_, std::min(limit, readable)};
}

size_t ByteQueue::size() const
{
    if (chunks_.empty())
        return 0;
    if (chunks_.size() == 1)
        return writePosition_ - readPosition_;
    // The first and last chunks count in part, those between in full: three chunks with read
    // position 40000 and write position 10000 hold 100000 + 60000 + 10000 = 170000 bytes.
    return (chunks_.size() - 2) * kChunkSize + (kChunkSize - readPosition_) + writePosition_;
}

}
