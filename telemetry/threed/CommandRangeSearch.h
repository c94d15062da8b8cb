// The recorded 3D commands of a run of frames: the search behind the replay engine's command ranges.
#pragma once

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

}
