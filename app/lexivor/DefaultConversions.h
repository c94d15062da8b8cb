// The library's default code-page conversions, through the system's character-set conversions.
#pragma once

#include "app/lexivor/LexivorSettings.h"

namespace rostek_private {

// An empty source succeeds with 0 (the size query from UTF-16: 1, the terminator).
std::size_t DefaultToUtf16Size(LexivorCodePage codePage, std::string_view bytes);
std::size_t DefaultToUtf16(LexivorCodePage codePage, std::string_view bytes, char16_t* out, std::size_t capacity);
std::size_t DefaultFromUtf16Size(LexivorCodePage codePage, std::u16string_view units);
std::size_t DefaultFromUtf16(LexivorCodePage codePage, std::u16string_view units, char* out, std::size_t capacity,
                             std::size_t& fitted);

// The comparison of LexivorSettings::SetCompare.
int DefaultCompare(std::u16string_view a, std::u16string_view b);

}
