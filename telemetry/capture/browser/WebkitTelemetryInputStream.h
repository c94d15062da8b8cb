// A browser run's live source: commands from the scripts become protocol requests over the client.
#pragma once

#include "telemetry/database/TelemetryInputStream.h"

#include <memory>

namespace telemetry {

class WebkitClient;

class WebkitTelemetryInputStream final : public ITelemetryInputStream {
public:
    explicit WebkitTelemetryInputStream(std::shared_ptr<WebkitClient> client);

    // `command` is the request's JSON text; there is no argument.
    bool sendCommand(std::string_view command, std::optional<std::string_view> argument) override;
    void stop(Run* run) override;
    bool isActive() const override { return true; }
    std::uint64_t getStreamedBytes() const override { return 0; }
    void enableSampler(bool enabled) override;

    const std::shared_ptr<WebkitClient>& client() const { return client_; }

private:
    std::shared_ptr<WebkitClient> client_;
};

}
