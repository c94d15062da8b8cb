// Why connections wait in the listener's room, told once per episode: one begins when a reason holds after it has not
// for a while.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace telemetry {

class WaitReasons {
public:
    enum Reason { roomFull, unframedConnections, servedConnections, fewDescriptors, reasonCount };
    using Clock = std::chrono::steady_clock;

    // An episode of a reason ends once the reason has not held for `quiet`.
    explicit WaitReasons(std::chrono::milliseconds quiet = std::chrono::seconds(10)) : quiet_(quiet) {}

    // The reason holds now; true when that begins an episode, which the caller tells.
    bool holds(Reason reason, Clock::time_point now = Clock::now())
    {
        Clock::time_point& last = lastHeld_[reason];
        const bool begins = last == Clock::time_point() || now - last >= quiet_;
        last = now;
        return begins;
    }

private:
    std::chrono::milliseconds quiet_;
    std::array<Clock::time_point, reasonCount> lastHeld_{};
};

}
