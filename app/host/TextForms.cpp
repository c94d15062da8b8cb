// XML escaping and full-width folding.
#include "app/host/TextForms.h"

namespace pelisca {

// Two independent conversions that pass over the text once and keep no state. Escaping builds a
// new string and does not recognise existing entities, so "&amp;" becomes "&amp;amp;"; folding
// swaps single units in a copy, so the length stays.
std::string EncodeReservedCharacters(std::string_view text)
{
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': encoded += "&amp;"; break;
        case '<': encoded += "&lt;"; break;
        case '>': encoded += "&gt;"; break;
        case '"': encoded += "&quot;"; break;
        case '\'': encoded += "&apos;"; break;
        default: encoded += c;
        }
    }
    return encoded;
}

std::u16string ConvertFullWidthAndIdeographicCharacters(std::u16string_view text)
{
    std::u16string converted(text);
    for (char16_t& c : converted) {
        // Both ranges run in the same order: U+FF21 becomes 0x41, "A".
        if (c >= u'\uFF01' && c <= u'\uFF5E')
            c = char16_t(c - 0xFF01 + 0x21);
        else if (c == u'\u3000')
            c = u' ';
        else if (c == u'\u3001')
            c = u',';
        else if (c == u'\u3002')
            c = u'.';
    }
    return converted;
}

}
