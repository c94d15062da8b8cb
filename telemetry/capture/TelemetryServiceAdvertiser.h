// DNS-SD advertising of the telemetry port: the system's DNS-SD service, else the responder library.
#pragma once

#include "platform/dnsresponder/DnsResponder.h"
#include "platform/dnssd/DnsSdClient.h"

#include <cstdint>

namespace telemetry {

constexpr const char* telemetryServiceType = "_tavrel._tcp";

class TelemetryServiceAdvertiser {
public:
    explicit TelemetryServiceAdvertiser(platform::DnsSdClient& client = platform::systemDnsSdClient(),
                                        platform::DnsResponder& responder = platform::systemDnsResponder());
    ~TelemetryServiceAdvertiser();
    TelemetryServiceAdvertiser(const TelemetryServiceAdvertiser&) = delete;
    TelemetryServiceAdvertiser& operator=(const TelemetryServiceAdvertiser&) = delete;

    // Registers the port; on failure writes one console-log line and returns false.
    bool advertiseTelemetryService(std::uint16_t port);
    // Withdraws the registration, if any.
    void withdraw();

    bool isRegistered() const { return handle_ != nullptr; }
    bool usesResponder() const { return usesResponder_; }

private:
    platform::DnsSdClient& client_;
    platform::DnsResponder& responder_;
    void* handle_ = nullptr;
    bool usesResponder_ = false;
};

}
