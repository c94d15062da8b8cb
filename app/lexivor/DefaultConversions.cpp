// Default conversions over iconv and the default comparison.
#include "app/lexivor/DefaultConversions.h"

#include "app/lexivor/LexivorError.h"

#include "platform/codepage/CodePage.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace rostek_private {

namespace {

// Converts between code-page bytes and UTF-16 and compares UTF-16 texts. Each conversion comes as
// a size query and a filling call, and both run the full conversion, so a caller who asks for the
// size first pays for it twice. Failures leave as LexivorError, with separate codes for
// unconvertible text and a short buffer.
std::string CodesetOf(LexivorCodePage codePage)
{
    return codePage == LexivorCodePage::Utf8 ? "UTF-8" : "";
}

std::u16string Decoded(LexivorCodePage codePage, std::string_view bytes)
{
    std::u16string units;
    if (!platform::CodePageDecoder(CodesetOf(codePage)).decode(bytes, units))
        throw LexivorError(LexivorError::kConversionFailed);
    return units;
}

}

std::size_t DefaultToUtf16Size(LexivorCodePage codePage, std::string_view bytes)
{
    return Decoded(codePage, bytes).size();
}

std::size_t DefaultToUtf16(LexivorCodePage codePage, std::string_view bytes, char16_t* out, std::size_t capacity)
{
    const std::u16string units = Decoded(codePage, bytes);
    // Tested before copying, so a short buffer is left untouched rather than partly filled.
    if (units.size() > capacity)
        throw LexivorError(LexivorError::kBufferTooSmall);
    std::copy(units.begin(), units.end(), out);
    return units.size();
}

std::size_t DefaultFromUtf16Size(LexivorCodePage codePage, std::u16string_view units)
{
    std::string bytes;
    if (platform::CodePageEncoder(CodesetOf(codePage)).encode(units, bytes) != platform::CodePageEncoder::Result::done)
        throw LexivorError(LexivorError::kConversionFailed);
    // Counts a terminator that DefaultFromUtf16 neither writes nor counts: three ASCII letters in
    // UTF-8 give 4 here and 3 there.
    return bytes.size() + 1;
}

std::size_t DefaultFromUtf16(LexivorCodePage codePage, std::u16string_view units, char* out, std::size_t capacity,
                             std::size_t& fitted)
{
    std::string bytes;
    const platform::CodePageEncoder::Result result =
        platform::CodePageEncoder(CodesetOf(codePage)).encode(units, bytes, capacity);
    if (result == platform::CodePageEncoder::Result::failed)
        throw LexivorError(LexivorError::kConversionFailed);
    if (!bytes.empty())
        std::memcpy(out, bytes.data(), bytes.size());
    // Set before the kBufferTooSmall throw so that the caller learns how many bytes were copied;
    // after kConversionFailed it keeps its old value.
    fitted = bytes.size();
    if (result == platform::CodePageEncoder::Result::full)
        throw LexivorError(LexivorError::kBufferTooSmall);
    return bytes.size();
}

int DefaultCompare(std::u16string_view a, std::u16string_view b)
{
    // Orders by the first differing code unit, then by length: "ab" against "ac" gives -1, "ab"
    // against "abcd" gives -2.
    const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (left != a.end() && right != b.end())
        return int(*left) - int(*right);
    const std::int64_t difference = std::int64_t(a.size()) - std::int64_t(b.size());
    // Clamped because a plain cast of a huge length difference could change its sign.
    return int(std::clamp<std::int64_t>(difference, INT_MIN, INT_MAX));
}

}
