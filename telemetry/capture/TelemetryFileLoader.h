// Loading a telemetry file (".kvl") into a new run on the calling thread, behind a cancellable progress monitor.
#pragma once

#include "telemetry/capture/SimpleValueMap.h"
#include "telemetry/capture/TelemetryFileLoadHost.h"
#include "telemetry/database/RunList.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace telemetry {

constexpr std::size_t telemetryFileChunkSize = 1000000;

// Decodes the file through the same path as a live connection and returns the index of the new
// run, or -1 when nothing was loaded (the reason posted as a telemetry event for run -1; canceled
// runs are closed). Fills `metadata` with the file's metadata, when it can be read.
int32_t loadTelemetryFile(const std::u16string& path, SimpleValueMap& metadata, TelemetryFileLoadHost& host,
                          RunList& runs = processRunList());

}
