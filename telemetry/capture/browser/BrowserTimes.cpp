// Browser and trace times turned into microseconds of a run's stream clock, never wrapping and never beyond about 100 years.
#include "telemetry/capture/browser/BrowserTimes.h"

namespace telemetry {

uint64_t timelineTime(double milliseconds, double base, uint64_t lastTime)
{
    if (milliseconds == 0)
        return lastTime;
    const double microseconds = (milliseconds - base) * 1000;
    if (!(microseconds >= 0 && microseconds <= double(maxBrowserStreamTime)))
        return lastTime;
    const auto time = static_cast<uint64_t>(microseconds);
    return time < lastTime ? lastTime : time;
}

}
