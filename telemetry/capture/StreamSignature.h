// Recognising the first bytes of a telemetry stream (telemetryStreamSignature) and the opening of a
// client-configuration request.
#pragma once

#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace telemetry {

constexpr std::string_view clientConfigRequestOpening = "*MC1*";

// True when `count` is at least 8 and the bytes start with the stream signature.
bool fileSignatureMatches(const std::uint8_t* bytes, std::size_t count);

}
