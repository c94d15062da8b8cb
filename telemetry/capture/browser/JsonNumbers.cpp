// JSON number texts as the parser targets read them: integer fields like atoi, double fields like atof.
#include "telemetry/capture/browser/JsonNumbers.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace telemetry {

int32_t jsonInteger(std::string_view text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        return !text.empty() && text.front() == '-' ? std::numeric_limits<int32_t>::min()
                                                    : std::numeric_limits<int32_t>::max();
    if (error != std::errc())
        return 0;
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

namespace {

// Integers of up to this many digits are below 2^53, so every one of them is a double exactly.
constexpr size_t exactDigits = 15;

// The value of a text of one optional minus and 1 to 15 digits, as from_chars reads it; false for any other text.
bool shortIntegerValue(std::string_view text, double& value)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > exactDigits)
        return false;
    uint64_t magnitude = 0;
    for (const char digit : digits) {
        const auto decimal = uint64_t(uint8_t(digit) - uint8_t('0'));
        if (decimal > 9)
            return false;
        magnitude = magnitude * 10 + decimal;
    }
    value = negative ? -double(magnitude) : double(magnitude);
    return true;
}

}

// Most numbers of a trace are short integers: they take no general conversion.
double jsonDouble(std::string_view text)
{
    double value = 0;
    if (shortIntegerValue(text, value))
        return value;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc())
        return value;
    if (error == std::errc::result_out_of_range)
        return std::strtod(std::string(text).c_str(), nullptr);
    return 0;
}

}
