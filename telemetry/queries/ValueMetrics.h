// How the statistics walks recognise value metrics and read the values of run-forest nodes.
#pragma once

#include "telemetry/database/FrameTimeRange.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/ValueCell.h"

#include <algorithm>
#include <cstdint>

namespace telemetry {

// The stretch of time a statistics walk covers.
using TimeWindow = FrameTimeRange;

// Whether the metric chosen by the scripts (0 until chosen) is nameId.
inline bool isChosenMetric(uint32_t chosen, uint32_t nameId)
{
    return chosen != 0 && chosen == nameId;
}

// The bytes of the node's value; all zeros for a node without one.
inline ValueCell storedValue(const MetricForest& forest, const Metric& node)
{
    return forest.valueOf(node);
}

// CPU usage in units of 1/10000, rounded; negative and NaN usage gives 0.
inline uint32_t cpuUsageUnits(double usage)
{
    return saturatingUnsigned<uint32_t>(std::max(usage, 0.0) * 10000 + 0.5);
}

}
