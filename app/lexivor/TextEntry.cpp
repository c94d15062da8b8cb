// Entries of text dictionary lines.
#include "app/lexivor/TextEntry.h"

#include "app/lexivor/Unescape.h"

namespace rostek_private {

namespace {

// A double quote counts unless a backslash stands right before it.
size_t findUnescapedQuote(std::u16string_view line, size_t from)
{
    // Only the unit right before is examined, so a quote after two backslashes is still passed
    // over.
    for (size_t i = line.find(u'"', from); i != std::u16string_view::npos; i = line.find(u'"', i + 1))
        if (i == 0 || line[i - 1] != u'\\')
            return i;
    return std::u16string_view::npos;
}

std::u16string_view entryOfLine(std::u16string_view line)
{
    const size_t open = findUnescapedQuote(line, 0);
    if (open == std::u16string_view::npos)
        return line;
    const size_t close = findUnescapedQuote(line, open + 1);
    // Whatever stands outside the quotes is dropped: x "a=b" y gives a=b.
    return line.substr(open + 1, close == std::u16string_view::npos ? std::u16string_view::npos : close - open - 1);
}

}

std::optional<TextEntry> ParseEntryLine(std::u16string_view line)
{
    std::u16string_view entry = entryOfLine(line);
    if (!entry.empty() && entry[0] == u'$') {
        if (entry.substr(0, 3) != u"$$$")
            return std::nullopt;
        // Only three signs go, so "$$$$a=b" has the key "$a".
        entry.remove_prefix(3);
    }
    // The first "=" divides, so "a=b=c" has the value "b=c". Without one the whole entry is the
    // key and the value stays empty.
    const size_t equals = entry.find(u'=');
    TextEntry result;
    const std::u16string_view key = entry.substr(0, equals);
    result.key.reserve(key.size());
    // Each unit gives one key byte, its low half, which reverses the writer's one unit per byte.
    for (const char16_t unit : key)
        result.key.push_back(static_cast<char>(unit & 0xFF));
    if (equals != std::u16string_view::npos)
        result.value = UnescapeText(entry.substr(equals + 1));
    return result;
}

}
