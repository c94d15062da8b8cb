// Escapes, then named and numeric characters.
#include "app/lexivor/Unescape.h"

#include "app/lexivor/NamedCharacters.h"

namespace rostek_private {

namespace {

// Turns the escapes of a text into the characters they stand for, in two passes. The first
// replaces backslash and caret pairs through tables of these rows; the second replaces "#{name}"
// and "#{digits}" in the result. The order matters, as the output of the second pass is not read
// again: "#{5C}n" gives a backslash and an "n", not a line end. Sequences that are not known stay
// as written.
struct EscapeRow {
    char16_t written;
    char16_t meant;
};

constexpr EscapeRow kBackslashEscapes[] = {{u'"', u'"'}, {u'n', u'\n'}, {u'r', u'\r'}, {u't', u'\t'}, {u'b', u'\b'}};

// Case counts: "^R" is U+00AE, "^r" a carriage return.
constexpr EscapeRow kCaretEscapes[] = {
    {u'Q', u'"'},      {u'[', u'\u201C'}, {u']', u'\u201D'}, {u'{', u'\u2018'}, {u'}', u'\u2019'},
    {u'C', u'\u00A9'}, {u'R', u'\u00AE'}, {u'T', u'\u2122'}, {u'D', u'\u00B0'}, {u'B', u'\u2022'},
    {u'#', u'\u2318'}, {u'!', u'\u00AC'}, {u'I', u'\u2206'}, {u'S', u'\u2211'}, {u'n', u'\n'},
    {u'r', u'\r'}};

template <size_t N>
const EscapeRow* findEscape(const EscapeRow (&table)[N], char16_t written)
{
    for (const EscapeRow& row : table)
        if (row.written == written)
            return &row;
    return nullptr;
}

std::u16string replaceEscapes(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // An escape sign at the very end has no partner and is kept.
        if ((c != u'\\' && c != u'^') || i + 1 == text.size()) {
            out.push_back(c);
            continue;
        }
        // Both units are used up together, so two backslashes and an "n" give one backslash and an
        // "n".
        const char16_t next = text[++i];
        const EscapeRow* row = c == u'\\' ? findEscape(kBackslashEscapes, next) : findEscape(kCaretEscapes, next);
        // Doubled signs are in neither table, hence this test: "^^" gives "^", while a backslash
        // before a caret leaves both.
        if (next == c) {
            out.push_back(c);
        } else if (row) {
            out.push_back(row->meant);
        } else {
            out.push_back(c);
            out.push_back(next);
        }
    }
    return out;
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// "U+hhhh", "uhhhh" or "hhhh" with one to four digits, then "}"; the length taken including "}", else 0.
size_t matchNumeric(std::u16string_view name, char16_t& unit)
{
    size_t i = name.substr(0, 2) == u"U+" ? 2 : name.substr(0, 1) == u"u" ? 1 : 0;
    const size_t firstDigit = i;
    uint32_t value = 0;
    // At most four digits are taken, so the value stays within 0xFFFF and the cast below loses
    // nothing. "20AC" gives 0x20AC; a fifth digit stands where "}" is needed and fails the match.
    for (int digit; i < name.size() && i - firstDigit < 4 && (digit = hexValue(name[i])) >= 0; ++i)
        value = value * 16 + static_cast<uint32_t>(digit);
    if (i == firstDigit || i == name.size() || name[i] != u'}')
        return 0;
    unit = static_cast<char16_t>(value);
    return i + 1;
}

// At "#{": the replacement of the whole sequence and its length, or false when the "#" stays.
bool matchCharacter(std::u16string_view text, std::u16string& out, size_t& length)
{
    const std::u16string_view name = text.substr(2);
    if (const NamedCharacter* row = MatchNamedCharacter(name)) {
        // The row found is final: without "}" right after its name the sequence is not tried as a
        // number.
        if (name.size() <= row->name.size() || name[row->name.size()] != u'}')
            return false;
        out.append(row->text);
        // Two units for "#{" and one for "}": "#{tab}" takes 2 + 3 + 1 = 6.
        length = 2 + row->name.size() + 1;
        return true;
    }
    char16_t unit;
    const size_t taken = matchNumeric(name, unit);
    if (!taken)
        return false;
    out.push_back(unit);
    length = 2 + taken;
    return true;
}

std::u16string replaceCharacters(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // The shortest sequence, such as "#{0}", has four units. matchCharacter appends to `out`
        // only when it succeeds, so after a failure the "#" is copied as plain text.
        size_t length = 0;
        // "#{" with at least two units after it.
        if (text[i] == u'#' && i + 3 < text.size() && text[i + 1] == u'{' &&
            matchCharacter(text.substr(i), out, length)) {
            i += length;
            continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

}

std::u16string UnescapeText(std::u16string_view text)
{
    // Each replacement begins with one of these three signs, so a text without them needs neither
    // pass.
    if (text.find_first_of(u"\\^#") == std::u16string_view::npos)
        return std::u16string(text);
    return replaceCharacters(replaceEscapes(text));
}

}
