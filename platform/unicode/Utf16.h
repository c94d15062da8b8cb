// Conversions between UTF-8 text and UTF-16 strings.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Malformed input (bad or overlong sequences, surrogates, unpaired halves) becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);
// Valid UTF-8 sequences are decoded; every byte of a malformed one becomes one unit of the same value (0 to 255).
std::u16string utf8OrBytesToUtf16(std::string_view text);

}
