// One record of the browser's timeline: its type, times, heap figures, data fields, children and stack trace.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace telemetry {

struct TimelineRecord {
    static constexpr int32_t absentInt = std::numeric_limits<int32_t>::min();
    static constexpr double absentTime = 2147483648.0;

    struct StackTraceItem {
        uint32_t functionName = 0;
        uint32_t url = 0;
        int32_t lineNumber = absentInt;
        int32_t columnNumber = absentInt;
    };

    uint32_t type = 0;  // string id
    // The integer fields of "data", in the order of `JsonKeys::dataInts`.
    std::array<int32_t, 15> dataInts{absentInt, absentInt, absentInt, absentInt, absentInt,
                                     absentInt, absentInt, absentInt, absentInt, absentInt,
                                     absentInt, absentInt, absentInt, absentInt, absentInt};
    int32_t usedHeapSize = absentInt;
    int32_t usedHeapSizeDelta = absentInt;
    double frameId = absentTime;
    double startTime = absentTime;  // milliseconds
    double endTime = absentTime;
    // String ids of the data strings "scriptName", "type", "url" and "data".
    uint32_t dataScriptName = 0;
    uint32_t dataType = 0;
    uint32_t dataUrl = 0;
    uint32_t dataData = 0;
    std::vector<std::unique_ptr<TimelineRecord>> children;
    std::vector<StackTraceItem> stackTrace;
};

}
