// Reading a stream's bytes ahead on a thread of its own, handed over in pieces in their order.
#include "telemetry/capture/StreamReadAhead.h"

#include <algorithm>

namespace telemetry {

StreamReadAhead::StreamReadAhead(std::istream& in, std::uint64_t size, std::size_t pieceSize, std::size_t depth)
    : in_(in),
      size_(size),
      pieceSize_(std::max<std::size_t>(pieceSize, 1)),
      depth_(std::max<std::size_t>(depth, 2)),
      bytes_(new char[depth_ * pieceSize_]),
      lengths_(depth_),
      thread_([this] { readAll(); })
{
}

StreamReadAhead::~StreamReadAhead()
{
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopped_ = true;
    }
    freedSignal_.notify_one();
    thread_.join();
}

// The taker gives a piece back only when it asks for the next, and wakes a waiting reader once half the
// buffers are free, not at every piece.
std::string_view StreamReadAhead::next()
{
    std::unique_lock<std::mutex> hold(lock_);
    if (holding_) {
        holding_ = false;
        ++taken_;
        if (readerWaits_ && filled_ - taken_ <= depth_ / 2)
            freedSignal_.notify_one();
    }
    if (filled_ == taken_ && !ended_) {
        takerWaits_ = true;
        filledSignal_.wait(hold, [this] { return filled_ > taken_ || ended_; });
        takerWaits_ = false;
    }
    if (filled_ > taken_) {
        holding_ = true;
        return {buffer(taken_), lengths_[taken_ % depth_]};
    }
    if (failure_)
        std::rethrow_exception(failure_);
    return {};
}

bool StreamReadAhead::waitForBuffer()
{
    std::unique_lock<std::mutex> hold(lock_);
    if (filled_ - taken_ == depth_ && !stopped_) {
        readerWaits_ = true;
        freedSignal_.wait(hold, [this] { return stopped_ || filled_ - taken_ <= depth_ / 2; });
        readerWaits_ = false;
    }
    return !stopped_;
}

// Only this thread changes filled_, so it reads it without the lock.
void StreamReadAhead::readAll()
{
    std::uint64_t remaining = size_;
    try {
        while (remaining > 0 && waitForBuffer()) {
            const auto asked = static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize_, remaining));
            in_.read(buffer(filled_), static_cast<std::streamsize>(asked));
            const auto got = static_cast<std::size_t>(in_.gcount());
            remaining = got == asked ? remaining - got : 0;
            if (got == 0)
                break;
            const std::lock_guard<std::mutex> hold(lock_);
            lengths_[filled_ % depth_] = got;
            ++filled_;
            if (takerWaits_)
                filledSignal_.notify_one();
        }
    } catch (...) {
        const std::lock_guard<std::mutex> hold(lock_);
        failure_ = std::current_exception();
    }
    const std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
    if (takerWaits_)
        filledSignal_.notify_one();
}

}
