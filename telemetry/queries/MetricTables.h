// Runs built from metrics written as script tables, as a runtime would have sent them.
#pragma once

#include <cstdint>

struct lua_State;

namespace telemetry {

// Argument 1 is the array of metric tables. Each table is one time marker, span or value, fed in
// the array's traversal order to a new run's builder; endTime fields give the time deltas from
// the previous table's end time, which carries over between calls. Returns the new run's id, or
// -1 after a decoding failure, which is posted as a telemetry event for run -1 and closes the run.
// Tables nested over 32 deep or holding themselves raise a script error and close the run too.
int32_t parseMetricGuarded(lua_State* L);

}
