// Registration of the parser targets that turn recorded 3D call objects into commands.
#pragma once

#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

namespace telemetry {

class TelemetryDataBaseBuilder;

// Interns the call and member names once, then files one target per call, each building its
// commands in the active command arena of the dispatcher's builder, which is `builder`. Without a
// builder only the names are interned.
void registerThreeDCommandTargets(TelemetryNOLTParserTarget::ParserTargetMap& map, TelemetryDataBaseBuilder* builder,
    TelemetryNOLTParserTarget& dispatcher);

}
