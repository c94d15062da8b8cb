// The client configuration text as it may be sent to a peer.
#pragma once

#include <string>
#include <string_view>

namespace telemetry {

// The text without its "TelemetryPassword" lines, for peers that are not on this machine.
std::string withoutPassword(std::string_view configuration);

}
