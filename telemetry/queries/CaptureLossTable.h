// The script table of what a cut capture lacks: {fileBytes, bytesKept, bytesReceived, framesKept, framesReceived}.
#pragma once

#include "telemetry/database/CaptureLoss.h"

#include <optional>

struct lua_State;

namespace telemetry {

// Pushes the table, without the frames when they are not known; nil without a loss.
void pushCaptureLoss(lua_State* L, const std::optional<CaptureLoss>& loss);

}
