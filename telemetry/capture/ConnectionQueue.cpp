// The byte hand-over between a connection's reader and its data-processing thread.
#include "telemetry/capture/ConnectionQueue.h"

namespace telemetry {

ConnectionQueue::ConnectionQueue() : queue_(std::make_unique<ByteQueue>()) {}

bool ConnectionQueue::append(const std::uint8_t* bytes, std::size_t count)
{
    return append(bytes, count, nullptr, 0);
}

bool ConnectionQueue::append(const std::uint8_t* first, std::size_t firstCount, const std::uint8_t* second,
                             std::size_t secondCount)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!queue_ || finished_)
            return false;
        queue_->write(first, firstCount);
        queue_->write(second, secondCount);
    }
    wake_.notify_one();
    return true;
}

void ConnectionQueue::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    wake_.notify_one();
}

std::size_t ConnectionQueue::take(std::uint8_t* destination, std::size_t count)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!queue_)
            return 0;
        if (const std::size_t copied = queue_->read(destination, count))
            return copied;
        if (finished_)
            return 0;
        wake_.wait(lock);
    }
}

void ConnectionQueue::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.reset();
}

std::uint64_t ConnectionQueue::size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_ ? queue_->size() : 0;
}

bool ConnectionQueue::isClosed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return !queue_;
}

}
