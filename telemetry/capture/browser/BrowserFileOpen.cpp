// Opening browser capture files (".rdp") and trace files (".trace") as runs.
#include "telemetry/capture/browser/BrowserFileOpen.h"

#include "telemetry/capture/PathStrings.h"
#include "telemetry/capture/browser/RunProvider.h"
#include "telemetry/capture/browser/TracingLoader.h"

namespace telemetry {

void openRdpFile(const std::u16string& path, std::vector<int32_t>& runs, TelemetryFileLoadHost& host)
{
    TelemetryLoader loader;
    RunProvider::loadFile(loader, toPathString(path), runs, host);
}

void openTraceFile(const std::u16string& path, std::vector<int32_t>& runs, TelemetryFileLoadHost& host)
{
    TracingLoader loader;
    RunProvider::loadFile(loader, toPathString(path), runs, host);
}

}
