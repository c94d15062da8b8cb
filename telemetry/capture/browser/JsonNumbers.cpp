// JSON number texts as the parser targets read them: integer fields like atoi, double fields like atof.
#include "telemetry/capture/browser/JsonNumbers.h"

#include <charconv>
#include <cstring>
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

constexpr uint64_t zeroDigits = 0x3030303030303030u;
constexpr size_t wordDigits = 8;

uint64_t load64(const char* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// `count` (1 to 8) bytes as the last digits of an eight-byte word, the first byte lowest, '0' before
// them; by loads of fixed size only, overlapping where the text is short.
uint64_t paddedDigits(const char* bytes, size_t count)
{
    if (count == wordDigits)
        return load64(bytes);
    uint64_t word;
    if (count >= 4) {
        uint32_t first;
        uint32_t last;
        std::memcpy(&first, bytes, sizeof first);
        std::memcpy(&last, bytes + count - 4, sizeof last);
        word = uint64_t(first) | uint64_t(last) << (8 * (count - 4));
    } else {
        word = uint64_t(uint8_t(bytes[0])) | uint64_t(uint8_t(bytes[count / 2])) << (8 * (count / 2))
               | uint64_t(uint8_t(bytes[count - 1])) << (8 * (count - 1));
    }
    const unsigned pad = 8 * unsigned(wordDigits - count);
    return word << pad | (zeroDigits & ((uint64_t(1) << pad) - 1));
}

// The value of eight decimal digits, the first in the lowest byte; false when a byte is not a digit.
bool eightDigitsValue(uint64_t word, uint64_t& value)
{
    constexpr uint64_t highNibbles = 0xF0F0F0F0F0F0F0F0u;
    constexpr uint64_t sixes = 0x0606060606060606u;
    if ((word & highNibbles) != zeroDigits || ((word + sixes) & highNibbles) != zeroDigits)
        return false;
    uint64_t digits = word - zeroDigits;
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFu;
    value = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFFu;
    return true;
}

// The value of a text of one optional minus and 1 to 16 digits, as from_chars reads it (below 2^64, the
// conversion to double rounds as from_chars does); false for any other text.
bool shortIntegerValue(std::string_view text, double& value)
{
    const bool negative = !text.empty() && text.front() == '-';
    const char* digits = text.data() + (negative ? 1 : 0);
    const size_t count = text.size() - (negative ? 1 : 0);
    if (count == 0 || count > 2 * wordDigits)
        return false;
    uint64_t magnitude = 0;
    if (count <= wordDigits) {
        if (!eightDigitsValue(paddedDigits(digits, count), magnitude))
            return false;
    } else {
        uint64_t high = 0;
        uint64_t low = 0;
        if (!eightDigitsValue(paddedDigits(digits, count - wordDigits), high)
            || !eightDigitsValue(load64(digits + count - wordDigits), low))
            return false;
        magnitude = high * 100000000u + low;
    }
    value = negative ? -double(magnitude) : double(magnitude);
    return true;
}

// Any other number text.
[[gnu::noinline]] double generalDouble(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc())
        return value;
    if (error == std::errc::result_out_of_range)
        return std::strtod(std::string(text).c_str(), nullptr);
    return 0;
}

}

// Most numbers of a trace are short integers: they take no general conversion.
double jsonDouble(std::string_view text)
{
    double value = 0;
    return shortIntegerValue(text, value) ? value : generalDouble(text);
}

}
