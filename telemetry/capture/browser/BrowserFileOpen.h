// Opening browser capture files (".rdp") and trace files (".trace") as runs.
#pragma once

#include "telemetry/capture/TelemetryFileLoadHost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace telemetry {

// Each appends to `runs` the indices of the runs loaded and announced through the host; a run
// closed after loading (canceled, or a trace thread without spans) stays in the list as -1. The
// host's progress monitor follows the reading in its first half and the announcements in its second.
void openRdpFile(const std::u16string& path, std::vector<int32_t>& runs, TelemetryFileLoadHost& host);
// A trace that yields no run is reported as unparsable with its name. One whose JSON breaks or ends unfinished keeps
// the runs of the events before: the answer is why its end was not loaded (printed on standard error after
// "traceFileIncomplete: " and its name), empty when it was.
std::string openTraceFile(const std::u16string& path, std::vector<int32_t>& runs, TelemetryFileLoadHost& host);

}
