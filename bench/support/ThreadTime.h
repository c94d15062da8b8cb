// ThreadTime.h: processor time of the calling thread or of the whole process, for figures that a loaded machine
// leaves comparable.
#pragma once

#include <time.h>

namespace telemetry::bench {

inline double clockSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Seconds the calling thread ran; waits for a core are left out.
inline double threadSeconds()
{
    return clockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// Processor seconds of one call of pass().
template <typename Pass>
double threadSecondsOf(Pass&& pass)
{
    const double start = threadSeconds();
    pass();
    return threadSeconds() - start;
}

// Processor seconds of one call of pass() on every thread of the process: for a pass that hands work to threads
// of its own.
template <typename Pass>
double processSecondsOf(Pass&& pass)
{
    const double start = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    pass();
    return clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
}

}
