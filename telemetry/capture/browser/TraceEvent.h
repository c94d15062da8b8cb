// One event of a trace file as its parser target collected it.
#pragma once

#include <cstdint>
#include <limits>

namespace telemetry {

struct TraceEvent {
    // String ids in the parser's pool; 0 when absent.
    uint32_t cat = 0;
    uint32_t ph = 0;
    uint32_t name = 0;
    uint32_t id = 0;
    double pid = 0;
    double tid = 0;
    double ts = 0;  // microseconds
    struct Args {
        int32_t className = std::numeric_limits<int32_t>::min();
        uint32_t name = 0;
    } args;
};

}
