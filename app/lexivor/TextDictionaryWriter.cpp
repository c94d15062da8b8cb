// Text lines written so that reading them gives back the same keys and values.
#include "app/lexivor/TextDictionaryWriter.h"

#include <algorithm>

namespace rostek_private {

namespace {

bool keyFitsLine(std::string_view key)
{
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (c == '\0' || c == '\n' || c == '\r' || c == '=' || (c == '"' && (i == 0 || key[i - 1] != '\\')))
            return false;
    }
    return true;
}

void appendKey(std::u16string& line, std::string_view key)
{
    line.push_back(u'"');
    // Reading takes a leading "$$$" away: a key that begins with "$" keeps its own behind one.
    if (!key.empty() && key[0] == '$')
        line.append(u"$$$");
    for (const char c : key)
        line.push_back(static_cast<unsigned char>(c));
    line.push_back(u'=');
}

// Line ends and double quotes as backslash escapes; backslashes, carets, "#{" and the units that would end a line
// or the input written so that unescaping gives them back.
void appendValue(std::u16string& line, std::u16string_view value)
{
    for (size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        const bool last = i + 1 == value.size();
        switch (c) {
        case u'\n': line.append(u"\\n"); break;
        case u'\r': line.append(u"\\r"); break;
        case u'"': line.append(u"\\\""); break;
        // A backslash before the closing quote would escape it.
        case u'\\': line.append(last ? u"#{5C}" : u"\\\\"); break;
        case u'^': line.append(u"^^"); break;
        case u'#': line.append(!last && value[i + 1] == u'{' ? u"#{23}" : u"#"); break;
        case u'\u2028': line.append(u"#{2028}"); break;
        case u'\u2029': line.append(u"#{2029}"); break;
        case u'\0': line.append(u"#{0}"); break;
        default: line.push_back(c);
        }
    }
    line.append(u"\"\r\n");
}

}

bool WriteTextDictionary(const WriteTable& table, std::string& out)
{
    const bool keysFit = std::all_of(table.entries.begin(), table.entries.end(), [](const WriteEntry& entry) {
        return !entry.live || !entry.keyed || keyFitsLine(entry.key);
    });
    if (!keysFit)
        return false;
    std::u16string text(1, u'\uFEFF');
    for (const WriteEntry& entry : table.entries) {
        if (!entry.live)
            continue;
        if (entry.keyed)
            appendKey(text, entry.key);
        appendValue(text, entry.value);
    }
    out.clear();
    out.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return true;
}

}
