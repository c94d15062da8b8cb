// The in-memory database of one run: its string pool, metric forest and stores.
#pragma once

#include "telemetry/database/MetricForest.h"
#include "telemetry/database/RectangleRecord.h"
#include "telemetry/database/SegmentedArray.h"
#include "telemetry/database/StringPool.h"

#include <array>
#include <cstdint>
#include <vector>

namespace telemetry {

// Start times of the segments named by one marker; the frame list is that of ".qvx.frame".
struct SegmentList {
    uint32_t markerNameId;
    std::vector<uint64_t> startTimes{0};
    bool hasMarks = false;
};

class TelemetryDataBase {
public:
    explicit TelemetryDataBase(int32_t run);
    virtual ~TelemetryDataBase() = default;
    TelemetryDataBase(const TelemetryDataBase&) = delete;
    TelemetryDataBase& operator=(const TelemetryDataBase&) = delete;

    bool isPlayerVersionAtLeast(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision) const;

    // The frame list's start times, null when there is no frame list.
    const std::vector<uint64_t>* getFrameStartTimes() const;

    StringPool strings;
    MetricForest forest;
    uint32_t frameMarkerId;
    std::vector<SegmentList> segmentLists;
    SegmentedArray<RectangleRecord, 12> rectangles;
    int32_t runIndex;
    std::array<uint32_t, 4> playerVersion{};
};

}
