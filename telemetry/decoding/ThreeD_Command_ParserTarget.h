// ThreeD_Command_ParserTarget.h: the base of the parser targets that build recorded 3D calls.
#pragma once

#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

namespace quelt3d::commands {
class Command3D;
}

namespace telemetry {

// A recorded call is stored only as the value of a ".value" object, which asks getCommand().
class ThreeD_Command_ParserTarget : public TelemetryNOLTParserTarget::IObjectTarget {
public:
    void commit(TelemetryDataBaseBuilder*) override {}
    virtual quelt3d::commands::Command3D* getCommand() = 0;
};

}
