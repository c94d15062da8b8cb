// Text of the toolkit: UTF-8 byte strings and UTF-16 strings, their conversions, case changes, trimming and
// placeholders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelcore::utility {

using UTF8String = std::string;
using UTF16String = std::u16string;

// Malformed input becomes U+FFFD.
UTF16String UTF8to16(std::string_view text);
UTF8String UTF16to8(std::u16string_view text);
// Widens each byte to one code unit.
UTF16String AsciiToUTF16(std::string_view text);

UTF16String ToUpperCase(std::u16string_view text);
UTF16String ToLowerCase(std::u16string_view text);
// The text without the white space (any of Unicode's) at its ends.
std::u16string_view TrimWhiteSpace(std::u16string_view text);

// Puts replacement n (from 0) where the marker @n stands; markers without a replacement stay.
UTF16String ReplaceInString(std::u16string_view text, const std::vector<UTF16String>& replacements);

// A decimal number, blanks around it allowed; false (and value untouched) when the text is no number.
bool StringToNumber(std::string_view text, double& value);

// Builds UTF-16 text from pieces.
class UTF16OStringStream {
public:
    UTF16OStringStream& operator<<(std::u16string_view text);
    UTF16OStringStream& operator<<(const char16_t* text) { return *this << std::u16string_view(text); }
    // ASCII text, widened.
    UTF16OStringStream& operator<<(const char* text);
    UTF16OStringStream& operator<<(int64_t number);
    UTF16OStringStream& operator<<(int32_t number) { return *this << static_cast<int64_t>(number); }
    UTF16OStringStream& operator<<(double number);

    const UTF16String& str() const { return text_; }

private:
    UTF16String text_;
};

}
