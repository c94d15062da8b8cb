// Opening browser capture files (".rdp") and trace files (".trace") as runs.
#include "telemetry/capture/browser/BrowserFileOpen.h"

#include "telemetry/capture/browser/RunProvider.h"
#include "telemetry/capture/browser/TracingLoader.h"

namespace telemetry {

void openRdpFile(const std::filesystem::path& path, std::vector<int32_t>& runs, panels::IProgressMonitor& monitor,
                 const LoadedRunAnnouncement& announce)
{
    TelemetryLoader loader;
    RunProvider::loadFile(loader, path, runs, monitor, announce);
}

void openTraceFile(const std::filesystem::path& path, std::vector<int32_t>& runs, panels::IProgressMonitor& monitor,
                   const LoadedRunAnnouncement& announce)
{
    TracingLoader loader;
    RunProvider::loadFile(loader, path, runs, monitor, announce);
}

}
