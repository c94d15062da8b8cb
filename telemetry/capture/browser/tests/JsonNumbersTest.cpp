// JSON number texts read as the parser targets read them.
#include "telemetry/capture/browser/JsonNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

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

// Short integers take a path of their own: their values and signs match the general conversion's.
TEST(JsonNumbers, IntegersAsDoublesMatchTheGeneralConversion)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0", 0.0},
        {"7", 7.0},
        {"-1300", -1300.0},
        {"999999999999999", 999999999999999.0},
        {"-999999999999999", -999999999999999.0},
        {"9007199254740993", 9007199254740992.0},
        {"1234567890123456789", 1234567890123456789.0},
        {"12.5", 12.5},
        {"3e2", 300.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonDouble(c.text), c.value) << c.text;
    EXPECT_TRUE(std::signbit(jsonDouble("-0")));
    EXPECT_EQ(jsonDouble("-"), 0.0);
    EXPECT_EQ(jsonDouble(""), 0.0);
}

// Integers of up to 16 digits are read eight bytes at a time: every length and every digit place counts,
// and a byte next to the digits in the character table at any place leaves the text to the general conversion.
TEST(JsonNumbers, IntegersOfEveryLengthMatchTheGeneralConversionDigitByDigit)
{
    const auto general = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
    const std::string digits = "98765432101234567";
    for (size_t length = 1; length <= digits.size(); ++length) {
        for (const std::string& sign : {std::string(), std::string("-")}) {
            const std::string text = sign + digits.substr(digits.size() - length);
            EXPECT_EQ(jsonDouble(text), general(text)) << text;
            for (size_t at = sign.size(); at < text.size(); ++at)
                for (const char other : {'/', ':', '.', 'e'}) {
                    std::string changed = text;
                    changed[at] = other;
                    EXPECT_EQ(jsonDouble(changed), general(changed)) << changed;
                }
        }
    }
}

}
}
