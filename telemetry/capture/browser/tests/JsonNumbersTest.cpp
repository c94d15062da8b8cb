// JSON number texts read as the parser targets read them.
#include "telemetry/capture/browser/JsonNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace telemetry {
namespace {

TEST(JsonNumbers, IntegersAreTheLeadingIntegerPartSaturatedTo32Bits)
{
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0", 0},
        {"-32601", -32601},
        {"12.9", 12},
        {"1e5", 1},
        {"2147483648", std::numeric_limits<int32_t>::max()},
        {"-99999999999999999999999", std::numeric_limits<int32_t>::min()},
        {"99999999999999999999999", std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonInteger(c.text), c.value) << c.text;
}

TEST(JsonNumbers, DoublesKeepTheirValueAndOverflowToInfinity)
{
    EXPECT_DOUBLE_EQ(jsonDouble("1300000000000.25"), 1300000000000.25);
    EXPECT_DOUBLE_EQ(jsonDouble("-2.5e-3"), -0.0025);
    EXPECT_TRUE(std::isinf(jsonDouble("1e400")));
    EXPECT_EQ(jsonDouble("1e-400"), 0.0);
}

}
}
