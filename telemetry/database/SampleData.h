// One sample of the sampling profiler as its parser target hands it to the builder.
#pragma once

#include <cstdint>

namespace telemetry {

// The arrays stay the caller's; the builder copies what it keeps.
struct SampleData {
    uint64_t time = 0;
    uint32_t tickCount = 0;
    const double* tickTimes = nullptr;
    uint32_t tickTimeCount = 0;
    const uint32_t* callStack = nullptr;
    uint32_t callStackLength = 0;
};

}
