// The system's DNS-SD client library (the dns_sd interface), loaded when first used.
#pragma once

#include <cstdint>

namespace platform {

// Error numbers of the dns_sd interface that callers tell apart.
namespace dnssd {
constexpr std::int32_t noError = 0;
constexpr std::int32_t unknown = -65537;  // also: library or function missing
constexpr std::int32_t notInitialized = -65545;
constexpr std::int32_t serviceNotRunning = -65563;
}

class DnsSdClient {
public:
    using ServiceRef = void*;

    virtual ~DnsSdClient();

    // Registers a service of `serviceType` on `port` (host byte order) with no flags, on every
    // interface, under the default name and domain, no host name and no TXT record; keeps `ref`
    // for the withdrawal. Returns the dns_sd error number.
    virtual std::int32_t DNSServiceRegister(const char* serviceType, std::uint16_t port, ServiceRef& ref) = 0;
    virtual void DNSServiceRefDeallocate(ServiceRef ref) = 0;
};

// The library found at run time ("libdns_sd.so.1"); without it every registration gives
// dnssd::unknown.
DnsSdClient& systemDnsSdClient();

}
