// The DNS-SD responder library: advertising for a process when no system DNS-SD service answers.
#pragma once

#include <cstdint>

namespace platform {

class DnsResponder {
public:
    using ServiceHandle = void*;

    virtual ~DnsResponder();

    // 0 when the responder runs.
    virtual std::int32_t InitDNSService() = 0;
    // Advertises `serviceType` on `port` (host byte order); 0 and `handle` set on success.
    virtual std::int32_t RegisterService(const char* serviceType, std::uint16_t port, ServiceHandle& handle) = 0;
    virtual void UnregisterService(ServiceHandle handle) = 0;
    virtual void ShutdownDNSService() = 0;
};

// On Linux the system's DNS-SD service is the only responder: this one never starts.
DnsResponder& systemDnsResponder();

}
