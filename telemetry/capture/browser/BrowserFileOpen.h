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
void openTraceFile(const std::u16string& path, std::vector<int32_t>& runs, TelemetryFileLoadHost& host);

}
