// Reading a stream's bytes ahead on a thread of its own, handed over in pieces in their order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <istream>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace telemetry {

class StreamReadAhead {
public:
    // Reads `size` bytes of `in` from its position, `pieceSize` at a time, keeping up to `depth` pieces ahead.
    // `in` is the reading thread's until this object is gone.
    StreamReadAhead(std::istream& in, std::uint64_t size, std::size_t pieceSize, std::size_t depth = 8);
    // Stops the reading and waits for it.
    ~StreamReadAhead();
    StreamReadAhead(const StreamReadAhead&) = delete;
    StreamReadAhead& operator=(const StreamReadAhead&) = delete;

    // The next piece, valid until the next call: `pieceSize` bytes but the last, shorter where the stream
    // ended early, empty after the last. Throws what reading threw.
    std::string_view next();

private:
    void readAll();
    // Waits, reading thread, for a free buffer; false when stopped.
    bool waitForBuffer();
    char* buffer(std::size_t piece) { return bytes_.get() + (piece % depth_) * pieceSize_; }

    std::istream& in_;
    const std::uint64_t size_;
    const std::size_t pieceSize_;
    const std::size_t depth_;
    std::unique_ptr<char[]> bytes_;
    std::vector<std::size_t> lengths_;
    std::mutex lock_;
    std::condition_variable filledSignal_;
    std::condition_variable freedSignal_;
    // Pieces read, and pieces handed over and given back; the reading ends with `ended_`.
    std::size_t filled_ = 0;
    std::size_t taken_ = 0;
    bool holding_ = false;
    bool ended_ = false;
    bool stopped_ = false;
    bool readerWaits_ = false;
    bool takerWaits_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}
