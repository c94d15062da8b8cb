// The builder a capture driver decodes with: in 3D standby until the entry of a chosen frame, when asked.
#pragma once

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace replay {

// The exit is requested as the frame's entry is about to run; past the last frame the run stays in standby.
inline std::unique_ptr<telemetry::TelemetryDataBaseBuilder> makeBuilder(telemetry::TelemetryDataBase& database,
    std::optional<std::uint64_t> standbyUntil)
{
    auto builder = std::make_unique<telemetry::TelemetryDataBaseBuilder>(database, standbyUntil.has_value());
    if (standbyUntil)
        builder->requestExitThreeDStandbyAtFrame(*standbyUntil);
    return builder;
}

}
