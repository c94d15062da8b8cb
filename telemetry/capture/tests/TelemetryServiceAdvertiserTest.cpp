// DNS-SD advertising: the system service, the fall-back to the responder, and every withdrawal.
#include "telemetry/capture/TelemetryServiceAdvertiser.h"
#include "telemetry/capture/tests/support/CapturedConsoleLog.h"
#include "telemetry/capture/tests/support/FakeDnsServices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using telemetry::TelemetryServiceAdvertiser;
using telemetry::testing::CapturedConsoleLog;
using telemetry::testing::FakeDnsResponder;
using telemetry::testing::FakeDnsSdClient;
using testing::ElementsAreArray;

// Scripts the result codes of a fake DNS-SD client and a fake responder, advertises port 7934
// through them and compares the calls that were made. Both fakes write into one list, so the order
// across the two libraries is checked too. The advertiser lives in an inner scope, which puts the
// withdrawal made by its destructor into the list before the comparison. A separate test
// advertises twice on one advertiser and withdraws by hand.
struct AdvertisingCase {
    const char* what;
    std::int32_t clientResult;
    std::int32_t initResult;
    std::int32_t registerResult;
    bool advertised;
    std::vector<std::string> calls;  // registration, then withdrawal
    const char* logLine;             // empty: nothing logged
};

// GoogleTest finds this overload by argument lookup and names the case in its messages instead of
// dumping the bytes of the struct.
void PrintTo(const AdvertisingCase& c, std::ostream* out) { *out << c.what; }

class Advertising : public testing::TestWithParam<AdvertisingCase> {
protected:
    Advertising()
    {
        client.calls = &calls;
        responder.calls = &calls;
    }

    // Declared before the fakes that point to it, so it is destroyed after them.
    std::vector<std::string> calls;
    FakeDnsSdClient client;
    FakeDnsResponder responder;
    CapturedConsoleLog log{"advertising.log"};
};

TEST_P(Advertising, RegistersAndWithdrawsThroughTheLibraryThatAnswered)
{
    const AdvertisingCase& c = GetParam();
    client.result = c.clientResult;
    responder.initResult = c.initResult;
    responder.registerResult = c.registerResult;
    {
        TelemetryServiceAdvertiser advertiser(client, responder);
        EXPECT_EQ(advertiser.advertiseTelemetryService(7934), c.advertised);
        EXPECT_EQ(advertiser.isRegistered(), c.advertised);
    }
    EXPECT_THAT(calls, ElementsAreArray(c.calls));
    // An empty logLine demands an empty log, so an unexpected message fails the case as well; any
    // other text must be followed by one line end.
    EXPECT_EQ(log.text(), std::string(c.logLine) + (*c.logLine ? "\r\n" : ""));
}

const std::string reg = "DNSServiceRegister _tavrel._tcp 7934";
const std::string responderReg = "RegisterService _tavrel._tcp 7934";

// Only -65563, -65545 and -65537 lead on to the responder; -65548 ends the attempt at once. A
// responder that was initialised is shut down even if it refuses the registration, but
// UnregisterService is called only after a registration that succeeded.
INSTANTIATE_TEST_SUITE_P(
    Cases, Advertising,
    testing::Values(
        AdvertisingCase{"service", 0, 0, 0, true, {reg, "DNSServiceRefDeallocate"}, ""},
        AdvertisingCase{"notRunning", -65563, 0, 0, true,
                        {reg, "InitDNSService", responderReg, "UnregisterService", "ShutdownDNSService"}, ""},
        AdvertisingCase{"notInitialized", -65545, 0, 0, true,
                        {reg, "InitDNSService", responderReg, "UnregisterService", "ShutdownDNSService"}, ""},
        AdvertisingCase{"noLibrary", -65537, -1, 0, false, {reg, "InitDNSService"}, "InitDNSService failed"},
        AdvertisingCase{"responderRefuses", -65563, 0, -65540, false,
                        {reg, "InitDNSService", responderReg, "ShutdownDNSService"}, "Net Service Error -65540"},
        AdvertisingCase{"nameConflict", -65548, 0, 0, false, {reg}, "Net Service Error -65548"}),
    [](const testing::TestParamInfo<AdvertisingCase>& param) { return param.param.what; });

TEST(AdvertisingAgain, ReplacesTheEarlierRegistration)
{
    std::vector<std::string> calls;
    FakeDnsSdClient client;
    FakeDnsResponder responder;
    client.calls = &calls;
    responder.calls = &calls;
    TelemetryServiceAdvertiser advertiser(client, responder);
    ASSERT_TRUE(advertiser.advertiseTelemetryService(7934));
    ASSERT_TRUE(advertiser.advertiseTelemetryService(7935));
    advertiser.withdraw();
    // A second withdrawal has nothing left to release and must add no call to the list.
    advertiser.withdraw();
    EXPECT_THAT(calls, testing::ElementsAre(reg, "DNSServiceRefDeallocate", "DNSServiceRegister _tavrel._tcp 7935",
                                            "DNSServiceRefDeallocate"));
}

}
