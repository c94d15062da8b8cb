// Tests of the run-time loaded DNS-SD client library.
#include "platform/dnssd/DnsSdClient.h"

#include <gtest/gtest.h>

namespace {

// Registers a service through the real system client, so the outcome depends on the machine:
// success must give a reference, which is then deallocated, while a failure must be a negative
// number with the reference still null.
TEST(DnsSdClient, RegistrationSucceedsOrNamesWhyNot)
{
    platform::DnsSdClient& client = platform::systemDnsSdClient();
    platform::DnsSdClient::ServiceRef ref = nullptr;
    const std::int32_t result = client.DNSServiceRegister("_tavrel._tcp", 7934, ref);
    if (result == platform::dnssd::noError) {
        EXPECT_NE(ref, nullptr);
        client.DNSServiceRefDeallocate(ref);
    } else {
        EXPECT_EQ(ref, nullptr);
        EXPECT_LT(result, 0);
    }
}

}
