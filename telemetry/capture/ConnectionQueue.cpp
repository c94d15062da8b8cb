// The byte hand-over between a connection's reader and its data-processing thread.
#include "telemetry/capture/ConnectionQueue.h"

#include <utility>

namespace telemetry {

// Passes bytes from a reader to a processing thread through a ByteQueue guarded by one mutex. The
// reader appends and then finishes; the processing side takes copies or borrows a block in place,
// and giving the block back is what consumes its bytes. finish lets the queue drain, while close
// ends it at once, and both wake a waiting take or lend.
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
        if (closed_ || finished_)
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

bool ConnectionQueue::waitForBytes(std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        // closed_ is tested before queue_ is touched, since close may have freed the queue;
        // finished_ comes last, so bytes queued before finish are still handed out.
        if (closed_)
            return false;
        if (queue_->size() != 0)
            return true;
        if (finished_)
            return false;
        wake_.wait(lock);
    }
}

std::size_t ConnectionQueue::take(std::uint8_t* destination, std::size_t count)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return waitForBytes(lock) ? queue_->read(destination, count) : 0;
}

ConnectionQueue::LentBlock ConnectionQueue::lend(std::size_t limit)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!waitForBytes(lock))
        return {};
    const ByteQueue::Block block = queue_->front(limit);
    // Lent bytes stay in the queue: with 100 queued and 40 of them lent, size reports 60 until
    // giveBack consumes the 40.
    lentCount_ = block.count;
    return LentBlock(*this, block);
}

void ConnectionQueue::giveBack(std::size_t count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lentCount_ = 0;
    // close left the queue alive for the sake of this block, so it is freed here.
    if (closed_)
        queue_.reset();
    else
        queue_->consume(count);
}

void ConnectionQueue::close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        if (lentCount_ == 0)
            queue_.reset();
    }
    wake_.notify_all();
}

std::uint64_t ConnectionQueue::size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_ ? 0 : queue_->size() - lentCount_;
}

bool ConnectionQueue::isClosed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

ConnectionQueue::LentBlock::LentBlock(LentBlock&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), block_(std::exchange(other.block_, {}))
{
}

ConnectionQueue::LentBlock& ConnectionQueue::LentBlock::operator=(LentBlock&& other) noexcept
{
    if (this != &other) {
        giveBack();
        owner_ = std::exchange(other.owner_, nullptr);
        block_ = std::exchange(other.block_, {});
    }
    return *this;
}

void ConnectionQueue::LentBlock::giveBack()
{
    // Clearing owner_ makes a second call do nothing, and a moved-from block gives nothing back.
    if (owner_)
        std::exchange(owner_, nullptr)->giveBack(block_.count);
}

}
