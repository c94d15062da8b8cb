// DNS-SD advertising of the telemetry port.
#include "telemetry/capture/TelemetryServiceAdvertiser.h"

#include "platform/consolelog/ConsoleLog.h"

#include <string>

namespace telemetry {

namespace {

// Registers the port with the client first and turns to the responder only on the three results
// tested here; another error from the client is final. The handle and usesResponder_ together
// record who holds the registration, so that withdraw() releases it through the same side.
bool serviceDoesNotAnswer(std::int32_t result)
{
    return result == platform::dnssd::serviceNotRunning || result == platform::dnssd::notInitialized
        || result == platform::dnssd::unknown;
}

}

TelemetryServiceAdvertiser::TelemetryServiceAdvertiser(platform::DnsSdClient& client,
                                                       platform::DnsResponder& responder)
    : client_(client), responder_(responder)
{
}

TelemetryServiceAdvertiser::~TelemetryServiceAdvertiser() { withdraw(); }

bool TelemetryServiceAdvertiser::advertiseTelemetryService(std::uint16_t port)
{
    // Leaves at most one registration, and resets usesResponder_, which the client path below does
    // not set.
    withdraw();
    void* handle = nullptr;
    std::int32_t result = client_.DNSServiceRegister(telemetryServiceType, port, handle);
    if (serviceDoesNotAnswer(result)) {
        if (responder_.InitDNSService() != 0) {
            platform::WriteConsoleLogLine("InitDNSService failed");
            return false;
        }
        handle = nullptr;
        // If this fails, the responder just initialised is shut down at once; after a success that
        // is left to withdraw().
        result = responder_.RegisterService(telemetryServiceType, port, handle);
        if (result == platform::dnssd::noError)
            usesResponder_ = true;
        else
            responder_.ShutdownDNSService();
    }
    if (result == platform::dnssd::noError) {
        handle_ = handle;
        return true;
    }
    platform::WriteConsoleLogLine("Net Service Error " + std::to_string(result));
    return false;
}

void TelemetryServiceAdvertiser::withdraw()
{
    if (handle_) {
        if (usesResponder_) {
            // The registration is removed while the responder is still initialised, so this comes
            // before the shutdown.
            responder_.UnregisterService(handle_);
            responder_.ShutdownDNSService();
        } else {
            client_.DNSServiceRefDeallocate(handle_);
        }
    }
    handle_ = nullptr;
    usesResponder_ = false;
}

}
