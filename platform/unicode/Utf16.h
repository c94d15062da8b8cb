// Conversions between UTF-8 text and UTF-16 strings.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Malformed input (bad or overlong sequences, surrogates, unpaired halves) becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}
