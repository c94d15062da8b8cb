// A repeated number text reads as the general conversion reads it, and any change of byte or length is seen.
#include "telemetry/capture/browser/RecentDouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace telemetry::testing {
namespace {

TEST(RecentDouble, EveryTextInTurnReadsAsJsonDoubleReadsIt)
{
    const char* const texts[] = {"1000", "1000", "1001", "-1000", "1000", "100", "10000", "7", "7", "1e3",
                                 "1234567890123", "1234567890123", "1234567899123", "1234567890123",
                                 "12345678901234567890", "12345678901234567890", "12345678901234567891", "",
                                 "0", "-0", "-0", "0.5", "0.5"};
    RecentDouble recent;
    for (const char* text : texts) {
        const double value = recent.valueOf(text);
        const double expected = jsonDouble(text);
        EXPECT_EQ(value, expected) << text;
        EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
    }
}

}
}
