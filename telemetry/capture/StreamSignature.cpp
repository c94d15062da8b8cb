// The stream signature test.
#include "telemetry/capture/StreamSignature.h"

#include <algorithm>

namespace telemetry {

// Tests the count before comparing, so that std::equal never reads past the end of a short input.
bool fileSignatureMatches(const std::uint8_t* bytes, std::size_t count)
{
    return count >= telemetryStreamSignature.size()
        && std::equal(telemetryStreamSignature.begin(), telemetryStreamSignature.end(), bytes);
}

}
