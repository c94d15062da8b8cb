// The openings a connection may start with: the telemetry stream signature or a client-configuration request.
#pragma once

#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include <string_view>

namespace telemetry {

constexpr std::string_view clientConfigRequestOpening = "*MC1*";

}
