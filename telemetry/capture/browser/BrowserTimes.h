// Browser and trace times turned into microseconds of a run's stream clock, never wrapping and never beyond about 100 years.
#pragma once

#include <cstdint>

namespace telemetry {

constexpr uint64_t maxBrowserStreamTime = 3153600000000000;

// A timeline time in milliseconds since the browser's epoch: microseconds since `base` (also in
// milliseconds); `lastTime` for a time of 0, one earlier than `lastTime` or one beyond the limit.
uint64_t timelineTime(double milliseconds, double base, uint64_t lastTime);
// Microseconds from a trace thread's time base to an event: 0 for an event older than the base,
// the limit for one beyond it. Inline, as every trace event passes here.
inline uint64_t traceTime(double ts, double base)
{
    const double microseconds = ts - base;
    if (!(microseconds > 0))
        return 0;
    if (microseconds >= double(maxBrowserStreamTime))
        return maxBrowserStreamTime;
    return static_cast<uint64_t>(microseconds);
}

}
