// ThreadTime.h: processor time of the calling thread, for figures that a loaded machine leaves comparable.
#pragma once

#include <time.h>

namespace telemetry::bench {

// Seconds the calling thread ran; waits for a core are left out.
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Processor seconds of one call of pass().
template <typename Pass>
double threadSecondsOf(Pass&& pass)
{
    const double start = threadSeconds();
    pass();
    return threadSeconds() - start;
}

}
