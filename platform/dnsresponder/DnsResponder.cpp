// The DNS-SD responder on Linux: a stand-in that reports it cannot start.
#include "platform/dnsresponder/DnsResponder.h"

namespace platform {

// A single shared object refuses to start or to register, leaving the caller's handle unset, and
// its shutdown calls do nothing, so callers can use the ordinary sequence and need only check the
// results.
DnsResponder::~DnsResponder() = default;

namespace {

constexpr std::int32_t cannotStart = -1;

class AbsentDnsResponder final : public DnsResponder {
public:
    std::int32_t InitDNSService() override { return cannotStart; }
    std::int32_t RegisterService(const char*, std::uint16_t, ServiceHandle&) override { return cannotStart; }
    void UnregisterService(ServiceHandle) override {}
    void ShutdownDNSService() override {}
};

}

DnsResponder& systemDnsResponder()
{
    static AbsentDnsResponder responder;
    return responder;
}

}
