// Scripted DNS-SD client and responder libraries that record every call.
#pragma once

#include "platform/dnsresponder/DnsResponder.h"
#include "platform/dnssd/DnsSdClient.h"

#include <string>
#include <vector>

namespace telemetry::testing {

// Both fakes return result codes the test sets and append a line of text per call to the vector
// `calls` points to. The test must set that pointer before the first call; giving both fakes the
// same vector records one order across them. A successful registration hands out the address of
// the fake's own `registration`, and a release with any other handle is logged with " ?".
class FakeDnsSdClient final : public platform::DnsSdClient {
public:
    std::int32_t DNSServiceRegister(const char* serviceType, std::uint16_t port, ServiceRef& ref) override
    {
        calls->push_back("DNSServiceRegister " + std::string(serviceType) + " " + std::to_string(port));
        // On a failing result `ref` stays as the caller passed it.
        if (result == platform::dnssd::noError)
            ref = &registration;
        return result;
    }
    void DNSServiceRefDeallocate(ServiceRef ref) override
    {
        calls->push_back(ref == &registration ? "DNSServiceRefDeallocate" : "DNSServiceRefDeallocate ?");
    }

    std::int32_t result = platform::dnssd::noError;
    std::vector<std::string>* calls = nullptr;
    // Only its address serves, as the handle; the value is never read.
    int registration = 0;
};

class FakeDnsResponder final : public platform::DnsResponder {
public:
    std::int32_t InitDNSService() override
    {
        calls->push_back("InitDNSService");
        return initResult;
    }
    std::int32_t RegisterService(const char* serviceType, std::uint16_t port, ServiceHandle& handle) override
    {
        // Type "a._tcp" with port 80 is logged as "RegisterService a._tcp 80", even when the call
        // then fails.
        calls->push_back("RegisterService " + std::string(serviceType) + " " + std::to_string(port));
        if (registerResult == 0)
            handle = &registration;
        return registerResult;
    }
    void UnregisterService(ServiceHandle handle) override
    {
        calls->push_back(handle == &registration ? "UnregisterService" : "UnregisterService ?");
    }
    void ShutdownDNSService() override { calls->push_back("ShutdownDNSService"); }

    std::int32_t initResult = 0;
    std::int32_t registerResult = 0;
    std::vector<std::string>* calls = nullptr;
    int registration = 0;
};

}
