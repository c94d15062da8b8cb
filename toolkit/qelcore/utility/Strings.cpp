// String conversions, case changes, trimming and placeholder replacement.
#include "toolkit/qelcore/utility/Strings.h"

#include "platform/unicode/Utf16.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <charconv>

namespace qelcore::utility {

namespace {

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Full case mapping in the root locale: one code point may become several (ß upper-cases to SS) and a
// final sigma lower-cases to ς.
UTF16String mapCase(std::u16string_view text, CaseMapping mapping)
{
    // Case mapping grows a text at most threefold; a second pass takes the exact size should that not hold.
    UTF16String result(text.size() * 3, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    // ICU returns the length the whole result needs even when the buffer is too short, so the
    // second pass knows its size.
    int32_t length = mapping(result.data(), static_cast<int32_t>(result.size()), text.data(),
                             static_cast<int32_t>(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(static_cast<size_t>(length));
        // ICU functions do nothing when the status passed in already holds an error, so it is
        // cleared before the second pass.
        status = U_ZERO_ERROR;
        length = mapping(result.data(), length, text.data(), static_cast<int32_t>(text.size()), "", &status);
    }
    // A buffer filled exactly, without room for a terminator, gives only a warning, which
    // U_FAILURE does not count. On a real failure the caller gets the text back unchanged.
    if (U_FAILURE(status))
        return UTF16String(text);
    result.resize(static_cast<size_t>(length));
    return result;
}

void appendAscii(UTF16String& out, std::string_view text)
{
    // Without the step through unsigned char, a byte such as 0xE9 would widen to 0xFFE9 where char
    // is signed.
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

}

UTF16String UTF8to16(std::string_view text) { return platform::utf8ToUtf16(text); }

UTF8String UTF16to8(std::u16string_view text) { return platform::utf16ToUtf8(text); }

UTF16String AsciiToUTF16(std::string_view text)
{
    UTF16String result;
    appendAscii(result, text);
    return result;
}

UTF16String ToUpperCase(std::u16string_view text)
{
    return mapCase(text, u_strToUpper);
}

UTF16String ToLowerCase(std::u16string_view text)
{
    return mapCase(text, u_strToLower);
}

// The result is a view into the caller's text and must not outlive it; a text of nothing but white
// space gives an empty view.
std::u16string_view TrimWhiteSpace(std::u16string_view text)
{
    // White space lies in the basic plane: a surrogate is never white space, and trimming stops at it.
    const auto white = [](char16_t c) { return u_isUWhiteSpace(c) != 0; };
    while (!text.empty() && white(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && white(text.back()))
        text.remove_suffix(1);
    return text;
}

UTF16String ReplaceInString(std::u16string_view text, const std::vector<UTF16String>& replacements)
{
    UTF16String result;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t end = i + 1;
        uint64_t index = 0;
        // Digits are taken greedily until the index leaves the list, which also keeps it from
        // overflowing. With 11 replacements "@10" takes number 10; with two, the index goes from 1
        // to 10, is out of range, and the marker is copied as it stands.
        while (end < text.size() && text[end] >= u'0' && text[end] <= u'9' && index < replacements.size())
            index = index * 10 + (text[end++] - u'0');
        if (text[i] == u'@' && end > i + 1 && index < replacements.size()) {
            result += replacements[index];
            // The loop's own increment then moves on to the first character after the marker.
            // Inserted text is not scanned again, so markers inside a replacement stay.
            i = end - 1;
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

bool StringToNumber(std::string_view text, double& value)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // std::from_chars takes neither leading blanks nor a plus sign, so both are removed before it.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The parse must end at the end of the text: "12px" stops at 'p' and is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

UTF16OStringStream& UTF16OStringStream::operator<<(std::u16string_view text)
{
    text_ += text;
    return *this;
}

UTF16OStringStream& UTF16OStringStream::operator<<(const char* text)
{
    appendAscii(text_, text);
    return *this;
}

UTF16OStringStream& UTF16OStringStream::operator<<(int64_t number)
{
    char buffer[24];
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    appendAscii(text_, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
    return *this;
}

UTF16OStringStream& UTF16OStringStream::operator<<(double number)
{
    char buffer[32];
    // Without a precision this writes the shortest text that reads back as the same number, in any
    // locale with a point: 0.1 gives "0.1". At most 24 characters are needed.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    appendAscii(text_, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
    return *this;
}

}
