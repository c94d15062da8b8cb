// The recorded 3D commands of a run of frames and the nearest command of a type: the searches behind the replay
// engine's command ranges.
#pragma once

#include "quelt3d/commands/CommandType.h"

#include <cstdint>
#include <optional>

namespace telemetry {

class TelemetryDataBase;

// First and last command index, both inclusive.
struct CommandRange {
    uint32_t first = 0;
    uint32_t last = 0;
};

// Frames first to last, 1-based: from the command after the last one recorded before frame `first` started, to the
// last command recorded before frame last + 1 started (to the last command when that frame has not started). With
// `stopAtPresent` the range ends at its last present instead, when it holds one. None when first is below 1, last
// below first, first past the recorded frames, or no command lies in the range.
std::optional<CommandRange> commandRangeForSegments(const TelemetryDataBase& database, uint64_t first, uint64_t last,
                                                    bool stopAtPresent);

// The commandId of the nearest command of the type after (forward) or before `index`, walking while the index is
// neither 0 nor past the last command; `index` itself counts only with `includeStart`. None when there is none.
std::optional<uint32_t> findClosestCommand(const TelemetryDataBase& database, uint32_t index, bool forward,
                                           quelt3d::commands::CommandType type, bool includeStart);
// The nearest draw after or before `index`, `index` excluded.
std::optional<uint32_t> findClosestDrawTriangles(const TelemetryDataBase& database, uint32_t index, bool forward);
// The nearest present after or before `index`, `index` included when asked.
std::optional<uint32_t> findClosestPresent(const TelemetryDataBase& database, uint32_t index, bool forward,
                                           bool includeStart);

}
