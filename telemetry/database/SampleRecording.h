// Adding a sample whose stack is already stored, with the time guard of the sample store.
#pragma once

#include "telemetry/database/DatabaseRecords.h"

#include <cstdint>

namespace telemetry {

class TelemetryDataBase;

// The time moved past the previous sample; it also becomes the database's last sample time.
uint64_t guardSampleTime(TelemetryDataBase& database, uint64_t time);

// A sample at the guarded time sharing the stored stack at `stackIndex`.
Sample* addSampleSharingStack(TelemetryDataBase& database, uint64_t time, uint32_t stackIndex);

}
