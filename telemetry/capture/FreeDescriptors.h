// The descriptors the process may still open, as the listener needs it for every connection: counted afresh at most
// every few milliseconds (a count lists the process's descriptors), and between counts less those the caller took.
#pragma once

#include "platform/descriptors/Descriptors.h"

#include <chrono>
#include <cstddef>
#include <functional>

namespace telemetry {

class FreeDescriptors {
public:
    using Clock = std::chrono::steady_clock;

    explicit FreeDescriptors(std::chrono::milliseconds longestReuse = std::chrono::milliseconds(10),
                             std::function<std::size_t()> count = &platform::descriptorsLeft)
        : longestReuse_(longestReuse), count_(std::move(count))
    {
    }

    std::size_t left(Clock::time_point now = Clock::now())
    {
        if (counted_ == Clock::time_point() || now - counted_ >= longestReuse_) {
            left_ = count_();
            counted_ = now;
        }
        return left_;
    }

    // The caller has opened one more since the last count.
    void took()
    {
        if (left_ > 0)
            --left_;
    }

private:
    std::chrono::milliseconds longestReuse_;
    std::function<std::size_t()> count_;
    Clock::time_point counted_{};
    std::size_t left_ = 0;
};

}
