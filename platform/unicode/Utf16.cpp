// UTF-8 and UTF-16 coding, strict about malformed input.
#include "platform/unicode/Utf16.h"

#include <cstdint>

namespace platform {

namespace {

// Converts text one code point at a time: a decoder reads one at position i and moves i on, and an
// appender writes it in the other coding. Each decoder call takes at least one unit, so the loops
// end, and the caller must keep i below the size. Malformed input comes back as this replacement
// rather than as an error, so the appenders never see a surrogate or a value past U+10FFFF.
constexpr char32_t replacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decodes the code point starting at text[i] and advances i past it (one byte when malformed).
char32_t decodeUtf8(std::string_view text, std::size_t& i)
{
    // Only this one step is taken on failure; i moves over the rest at the very end, so the bytes
    // after a bad lead are decoded again by themselves.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    int length;
    char32_t c;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        // length counts the bytes after the lead, and minimum is the smallest value that needs
        // this form. C0 80 decodes to 0, below 0x80, and is refused as overlong.
        length = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        return replacement;
    }
    // i is at most the size here, so the subtraction cannot wrap.
    if (text.size() - i < static_cast<std::size_t>(length))
        return replacement;
    for (int k = 0; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if (!isContinuation(byte))
            return replacement;
        // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        c = (c << 6) | (byte & 0x3F);
    }
    // Four-byte forms can exceed the range: F4 90 80 80 gives 0x110000.
    if (c < minimum || c > 0x10FFFF || isSurrogate(c))
        return replacement;
    i += length;
    return c;
}

void appendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten 0x200 give DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

char32_t decodeUtf16(std::u16string_view text, std::size_t& i)
{
    const char32_t unit = text[i++];
    if (!isSurrogate(unit))
        return unit;
    // Unpaired means a low half first, or a high half at the end or before anything but a low one.
    // i then stays on the following unit, which is decoded for itself.
    if (unit >= 0xDC00 || i == text.size() || text[i] < 0xDC00 || text[i] > 0xDFFF)
        return replacement;
    const char32_t low = text[i++];
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input: a unit of output takes at least one byte of UTF-8.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        appendUtf16(out, decodeUtf8(text, i));
    return out;
}

std::u16string utf8OrBytesToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = decodeUtf8(text, i);
        // A malformed sequence gives the replacement after one byte; a written U+FFFD takes three.
        if (c == replacement && i == start + 1)
            out.push_back(static_cast<unsigned char>(text[start]));
        else
            appendUtf16(out, c);
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // Only a lower bound, since one unit can need three bytes, as U+20AC does.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        appendUtf8(out, decodeUtf16(text, i));
    return out;
}

}
