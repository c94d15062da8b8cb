// The DNS-SD client library on Linux: Avahi's dns_sd compatibility library, opened with dlopen.
#include "platform/dnssd/DnsSdClient.h"

#include <cstring>
#include <dlfcn.h>

namespace platform {

// The library is opened once, on first use, and two of its functions are looked up by name.
// Registering passes through to the library and hands back a reference, which the caller later
// gives to the deallocate call to end the registration. When the library or either function is
// absent, registering returns an error instead.
DnsSdClient::~DnsSdClient() = default;

namespace {

// The dns_sd interface's own declarations, as far as they are used here.
using DNSServiceRef = void*;
using DNSServiceRegisterReply = void (*)(DNSServiceRef, std::uint32_t flags, std::int32_t error,
                                         const char* name, const char* type, const char* domain,
                                         void* context);
using RegisterFunction = std::int32_t (*)(DNSServiceRef* ref, std::uint32_t flags, std::uint32_t interfaceIndex,
                                          const char* name, const char* type, const char* domain,
                                          const char* host, std::uint16_t networkPort, std::uint16_t txtLength,
                                          const void* txtRecord, DNSServiceRegisterReply reply, void* context);
using DeallocateFunction = void (*)(DNSServiceRef ref);

// Whatever the library reports here is dropped, so callers learn only the result of the register
// call itself.
void ignoreRegisterReply(DNSServiceRef, std::uint32_t, std::int32_t, const char*, const char*, const char*, void*) {}

// Laying the bytes out high first works on either byte order: port 8080 (0x1F90) is stored as
// 0x1F, 0x90.
std::uint16_t toNetworkOrder(std::uint16_t port)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(port >> 8), static_cast<unsigned char>(port)};
    std::uint16_t network;
    static_assert(sizeof network == sizeof bytes);
    std::memcpy(&network, bytes, sizeof bytes);
    return network;
}

class LoadedDnsSdClient final : public DnsSdClient {
public:
    LoadedDnsSdClient() : library_(::dlopen("libdns_sd.so.1", RTLD_NOW | RTLD_LOCAL))
    {
        // Both function pointers stay null here, which the later calls test.
        if (!library_)
            return;
        register_ = reinterpret_cast<RegisterFunction>(::dlsym(library_, "DNSServiceRegister"));
        deallocate_ = reinterpret_cast<DeallocateFunction>(::dlsym(library_, "DNSServiceRefDeallocate"));
    }

    // The library stays loaded: a registration made through it may outlive this object.

    std::int32_t DNSServiceRegister(const char* serviceType, std::uint16_t port, ServiceRef& ref) override
    {
        // Both are required, so no registration is made that could not be ended.
        if (!register_ || !deallocate_)
            return dnssd::unknown;
        DNSServiceRef made = nullptr;
        const std::int32_t result = register_(&made, 0, 0, "", serviceType, "", nullptr, toNetworkOrder(port), 0,
                                              nullptr, ignoreRegisterReply, nullptr);
        // On failure the caller's reference keeps its earlier value.
        if (result == dnssd::noError)
            ref = made;
        return result;
    }

    void DNSServiceRefDeallocate(ServiceRef ref) override
    {
        if (deallocate_ && ref)
            deallocate_(ref);
    }

private:
    void* library_;
    RegisterFunction register_ = nullptr;
    DeallocateFunction deallocate_ = nullptr;
};

}

DnsSdClient& systemDnsSdClient()
{
    static LoadedDnsSdClient* client = new LoadedDnsSdClient;  // registrations may outlive exit
    return *client;
}

}
