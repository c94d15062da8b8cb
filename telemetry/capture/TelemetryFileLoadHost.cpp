// The progress monitor every file load opens with: the host's, canceled too by a request to end the program.
#include "telemetry/capture/TelemetryFileLoadHost.h"

#include "telemetry/capture/PathStrings.h"

#include "panels/SubProgressMonitorImpl.h"
#include "platform/signals/TerminationSignals.h"

#include <utility>

namespace telemetry {

namespace {

constexpr char openingTitleKey[] = "$$$/tavrel/app/OpenKVLFile/Opening=Opening";

// A logout's SIGTERM is heard by the event loop, which a load on the main thread keeps waiting until its end: the load
// reads the request as a Cancel, stops, and the loop ends the program once it runs again.
class OpeningMonitor final : public panels::BaseProgressMonitorImpl {
public:
    explicit OpeningMonitor(std::unique_ptr<panels::IProgressMonitor> shown) : shown_(std::move(shown)) {}

    void reportProgress(double fraction) override
    {
        current_ = fraction;
        shown_->reportProgress(fraction);
    }
    bool isCanceled() override { return platform::TerminationSignals::arrived() || shown_->isCanceled(); }

private:
    std::unique_ptr<panels::IProgressMonitor> shown_;
};

}

std::unique_ptr<panels::IProgressMonitor> createOpeningMonitor(TelemetryFileLoadHost& host,
                                                               const std::filesystem::path& file)
{
    return std::make_unique<OpeningMonitor>(
        host.createProgressMonitor(host.localize(openingTitleKey), pathToWideString(file.filename())));
}

}
