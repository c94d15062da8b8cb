// The value and marker nodes of a range of frames that belong to each row of the session statistics.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace telemetry {

class TelemetryDataBase;

// One list of run-forest node indices per session-statistics row, in visiting order.
using SessionStatisticsRows = std::vector<std::vector<uint32_t>>;

// None when the first frame has no top-level node.
std::optional<SessionStatisticsRows> collectSessionStatistics(TelemetryDataBase& database, int32_t first,
                                                              int32_t last);

}
