// Opening a browser run over the page's remote-debugging WebSocket.
#include "telemetry/capture/browser/BrowserSession.h"

#include "telemetry/capture/CaptureLimits.h"
#include "telemetry/capture/MainThreadPump.h"
#include "telemetry/capture/RunBuilderAttachment.h"
#include "telemetry/capture/browser/BrowserRun.h"
#include "telemetry/capture/browser/RdpFormat.h"
#include "telemetry/capture/browser/WebkitClient_impl.h"
#include "telemetry/capture/browser/WebkitTelemetryInputStream.h"
#include "telemetry/database/RunList.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include <memory>

namespace telemetry {

void openBrowserSession(const std::string& debuggerUrl, const std::string& title, const std::string& pageUrl)
{
    // Tested before the run is made, so a refusal leaves no run behind to close.
    if (isOverMemoryLimit()) {
        postTelemetryEvent(-1, "memoryLimitReached_OpenRefused");
        return;
    }
    NewBrowserRun created = createBrowserRun(false);
    // The client takes over the builder, to which the run keeps a plain pointer; from here on only
    // the index and the database of `created` may be used.
    const auto client = std::make_shared<WebkitClient_impl>(std::move(created.builder), *created.database);
    {
        // The capture starts with its header before the first message can arrive.
        RunGuard guard(created.index, true);
        guard.run()->openCaptureFile(std::make_shared<WebkitTelemetryInputStream>(client), ".rdp");
        guard.run()->write(rdpHeader.data(), rdpHeader.size());
    }
    // Queued ahead of connect, so the record is already waiting when the connection starts.
    client->queueSessionNameRecord(title, pageUrl);
    client->connect(debuggerUrl);
    // A client that is not running after connect will feed nothing to the run. The builder is
    // detached before the client goes, or the run could be left pointing at a destroyed one.
    if (!client->isRunning())
        detachRunBuilder(created.index);
}

}
