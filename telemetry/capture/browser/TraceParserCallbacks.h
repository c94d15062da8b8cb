// The yajl callbacks of a trace file's parser: a trace event's own parser events reach its target directly.
#pragma once

#include <yajl/yajl_parse.h>

namespace telemetry {

// The callback context is the MyContext of a trace file, without a run; every event goes where
// JsonParserCallbacks would send it.
const yajl_callbacks& TraceParserCallbacks();

}
