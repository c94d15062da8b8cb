// quelt3d-replay's --frame: the last command to replay for a frame.
#pragma once

#include "telemetry/database/TelemetryDataBase.h"

#include <cstdint>
#include <optional>

namespace replay {

// The frame's last present, else its last command; nothing when the frame holds no command.
std::optional<std::uint64_t> lastCommandOfFrame(const telemetry::TelemetryDataBase& database, std::uint64_t frame);

}
