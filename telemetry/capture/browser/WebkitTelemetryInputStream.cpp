// A browser run's live source: commands from the scripts become protocol requests over the client.
#include "telemetry/capture/browser/WebkitTelemetryInputStream.h"

#include "telemetry/capture/browser/WebkitClient.h"

#include <string>

namespace telemetry {

WebkitTelemetryInputStream::WebkitTelemetryInputStream(std::shared_ptr<WebkitClient> client)
    : client_(std::move(client))
{
}

bool WebkitTelemetryInputStream::sendCommand(std::string_view command, std::optional<std::string_view>)
{
    client_->send(std::string(command));
    return true;
}

void WebkitTelemetryInputStream::stop(Run* run)
{
    if (!run)
        return;
    // Closing the run's capture file lets this source go: nothing of it is used afterwards.
    const std::shared_ptr<WebkitClient> client = client_;
    client->close(*run);
}

void WebkitTelemetryInputStream::enableSampler(bool enabled)
{
    client_->enableSampler(enabled);
}

}
