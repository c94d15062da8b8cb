// Strings read by character class: white space and decimal digits.
#include "app/lexivor/LexivorString.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsWhiteSpace(char16_t unit)
{
    return (unit >= 0x0009 && unit <= 0x000D) || unit == 0x0020 || unit == 0x00A0 ||
           (unit >= 0x2000 && unit <= 0x200B) || unit == 0x2028 || unit == 0x2029 || unit == 0x3000 || unit == 0xFEFF;
}

// The zeros of the runs of ten decimal digits that are read.
constexpr char16_t kDigitZeros[] = {
    0x0030,  // ASCII
    0x0660,  // Arabic-Indic
    0x06F0,  // Extended Arabic-Indic
    0x0966,  // Devanagari
    0x09E6,  // Bengali
    0x0A66,  // Gurmukhi
    0x0AE6,  // Gujarati
    0x0B66,  // Oriya
    0x0BE6,  // Tamil (its zero excepted)
    0x0C66,  // Telugu
    0x0CE6,  // Kannada
    0x0D66,  // Malayalam
    0x0E50,  // Thai
    0x0ED0,  // Lao
    0x0F20,  // Tibetan
    0x2070,  // superscripts (U+2071 to U+2073 excepted)
    0x2080,  // subscripts
    0xFF10,  // full width
};

// The digit's value, or -1 for a unit that is no digit.
int DigitValue(char16_t unit)
{
    switch (unit) {
    case 0x00B2: return 2;
    case 0x00B3: return 3;
    case 0x00B9: return 1;
    case 0x0BE6:
    case 0x2071:
    case 0x2072:
    case 0x2073: return -1;
    default: break;
    }
    const auto after = std::upper_bound(std::begin(kDigitZeros), std::end(kDigitZeros), unit);
    if (after == std::begin(kDigitZeros))
        return -1;
    const int offset = unit - *std::prev(after);
    return offset < 10 ? offset : -1;
}

}

bool LexivorString::IsWhiteSpaceOnly() const
{
    const std::u16string_view units = View();
    return std::all_of(units.begin(), units.end(), IsWhiteSpace);
}

bool LexivorString::ToInteger(int32_t& value) const
{
    std::u16string_view units = View();
    const bool negative = !units.empty() && units.front() == u'-';
    if (!units.empty() && (units.front() == u'-' || units.front() == u'+'))
        units.remove_prefix(1);
    bool allDigits = true;
    // Unsigned, so that too many digits wrap instead of overflowing.
    uint32_t magnitude = 0;
    for (const char16_t unit : units) {
        const int digit = DigitValue(unit);
        if (digit < 0)
            allDigits = false;
        else
            magnitude = magnitude * 10 + uint32_t(digit);
    }
    value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
    return allDigits;
}
