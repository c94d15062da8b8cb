// Attaching a builder to the run it feeds while data arrives, and detaching it before it is freed.
#pragma once

#include "telemetry/database/RunList.h"

#include <cstdint>

namespace telemetry {

class TelemetryDataBaseBuilder;

// Both take the run list shared and the run exclusively; a closed run is left alone.
void attachRunBuilder(std::uint32_t runIndex, TelemetryDataBaseBuilder* builder, RunList& runs = processRunList());
void detachRunBuilder(std::uint32_t runIndex, RunList& runs = processRunList());

}
