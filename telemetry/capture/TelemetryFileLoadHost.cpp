// The progress monitor every file load opens with.
#include "telemetry/capture/TelemetryFileLoadHost.h"

#include "telemetry/capture/PathStrings.h"

namespace telemetry {

namespace {

constexpr char openingTitleKey[] = "$$$/tavrel/app/OpenKVLFile/Opening=Opening";

}

std::unique_ptr<panels::IProgressMonitor> createOpeningMonitor(TelemetryFileLoadHost& host,
                                                               const std::filesystem::path& file)
{
    return host.createProgressMonitor(host.localize(openingTitleKey), pathToWideString(file.filename()));
}

}
