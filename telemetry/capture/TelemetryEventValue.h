// The small value a telemetry event carries to the scripts: none, an integer, a boolean, a double or a static text.
#pragma once

#include <cstdint>
#include <variant>

namespace telemetry {

using TelemetryEventValue = std::variant<std::monostate, std::int32_t, bool, double, const char*>;

}
