// ByteQueue.cpp: chunked appends and reads with recycling of emptied chunks.
#include "telemetry/decoding/ByteQueue.h"

#include <algorithm>
#include <cstring>

namespace telemetry {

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

size_t ByteQueue::read(uint8_t* destination, size_t count)
{
    size_t copied = 0;
    while (copied < count && !chunks_.empty()) {
        if (chunks_.size() == 1 && readPosition_ == writePosition_)
            break;
        if (readPosition_ == kChunkSize) {
            spares_.push_back(std::move(chunks_.front()));
            chunks_.pop_front();
            readPosition_ = 0;
            if (chunks_.empty())
                break;
        }
        const size_t end = chunks_.size() == 1 ? writePosition_ : kChunkSize;
        const size_t n = std::min(count - copied, end - readPosition_);
        std::memcpy(destination + copied, chunks_.front().get() + readPosition_, n);
        readPosition_ += n;
        copied += n;
    }
    return copied;
}

size_t ByteQueue::size() const
{
    if (chunks_.empty())
        return 0;
    if (chunks_.size() == 1)
        return writePosition_ - readPosition_;
    return (chunks_.size() - 2) * kChunkSize + (kChunkSize - readPosition_) + writePosition_;
}

}
