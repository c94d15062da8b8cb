// Edits of strings: blanks, ellipses, mnemonics, extensions, placeholders and parameter elements.
#include "app/lexivor/LexivorString.h"

#include <string>

namespace {

// Edits a string by reading a view of its units, working out the new text and assigning it to the
// string as a whole. The view is into the string being replaced, so the assignment is the last use
// of it in each edit. Placeholders are a caret and one digit, while parameter elements are matched
// token by token with blanks allowed between the tokens.
constexpr char16_t kEllipsis = 0x2026;
constexpr std::u16string_view kDots = u"...";

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

// The position after `text` at `at` and the blanks that follow it; npos when `text` is not there.
size_t Expect(std::u16string_view units, size_t at, std::u16string_view text)
{
    // npos is tested first because substr throws for a position past the end. Handing npos on lets
    // a caller chain several calls and test only the last result.
    if (at == std::u16string_view::npos || units.substr(at, text.size()) != text)
        return std::u16string_view::npos;
    at += text.size();
    while (at < units.size() && IsBlank(units[at]))
        ++at;
    return at;
}

// The end of a parameter element of the name beginning at `at`, or npos.
size_t ParameterElementEnd(std::u16string_view units, size_t at, std::u16string_view name)
{
    at = Expect(units, at, u"<");
    at = Expect(units, at, u"param");
    at = Expect(units, at, u"name");
    at = Expect(units, at, u"=");
    // The quoted name is one token, so a blank inside the quotes breaks the match while blanks
    // after the closing quote are skipped.
    at = Expect(units, at, std::u16string(u"\"") + std::u16string(name) + u"\"");
    if (at == std::u16string_view::npos || units.substr(at, 2) != u"/>")
        return std::u16string_view::npos;
    return at + 2;
}

}

void LexivorString::Trim()
{
    std::u16string_view units = View();
    const size_t first = units.find_first_not_of(u' ');
    units = first == std::u16string_view::npos ? std::u16string_view() : units.substr(first);
    // For a string of spaces alone the view is already empty here: find_last_not_of gives npos,
    // npos + 1 wraps to 0, and the result stays empty.
    units = units.substr(0, units.find_last_not_of(u' ') + 1);
    if (units.size() != Length())
        *this = LexivorString(units);
}

// Takes away one ellipsis per call, so "Wait...." with four dots becomes "Wait.".
void LexivorString::RemoveEllipsis()
{
    const std::u16string_view units = View();
    if (!units.empty() && units.back() == kEllipsis)
        *this = LexivorString(units.substr(0, units.size() - 1));
    else if (units.size() >= kDots.size() && units.substr(units.size() - kDots.size()) == kDots)
        *this = LexivorString(units.substr(0, units.size() - kDots.size()));
}

void LexivorString::ExpandEllipsis()
{
    const std::u16string_view units = View();
    if (!units.empty() && units.back() == kEllipsis)
        *this = LexivorString(std::u16string(units.substr(0, units.size() - 1)) + std::u16string(kDots));
}

void LexivorString::RemoveMnemonics()
{
    std::u16string_view units = View();
    // Everything from the first space with a backspace behind it is dropped. Without such a pair
    // find gives npos, and substr keeps the whole text.
    units = units.substr(0, units.find(u" \b"));
    std::u16string kept;
    kept.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        // An ampersand before a space is plain text: "A & B" stays as it is.
        if (units[i] != u'&' || (i + 1 < units.size() && units[i + 1] == u' ')) {
            kept += units[i];
            continue;
        }
        // The unit after the marker is copied without being examined, so "&File" gives "File" and
        // "&&" gives "&". An ampersand at the very end is dropped.
        if (i + 1 < units.size())
            kept += units[++i];
    }
    *this = LexivorString(kept);
}

bool LexivorString::RemoveExtension()
{
    // The last dot counts even at the front: ".rc" becomes an empty string and the result is still
    // true.
    const size_t dot = View().rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    *this = LexivorString(View().substr(0, dot));
    return true;
}

bool LexivorString::HasPlaceholder(int digit) const
{
    // Outside 0 to 9 the sum below would give a unit that is no digit.
    if (digit < 0 || digit > 9)
        return false;
    const char16_t placeholder[] = {u'^', char16_t(u'0' + digit)};
    return View().find(std::u16string_view(placeholder, 2)) != std::u16string_view::npos;
}

void LexivorString::ReplacePlaceholder(int digit, const LexivorString& replacement)
{
    if (!HasPlaceholder(digit))
        return;
    const std::u16string_view units = View();
    std::u16string replaced;
    // The result is built apart from the source, so a "^1" inside the replacement is not replaced
    // in turn, and the replacement may be this very string.
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == u'^' && i + 1 < units.size() && units[i + 1] == char16_t(u'0' + digit)) {
            replaced += replacement.View();
            ++i;
        } else {
            replaced += units[i];
        }
    }
    *this = LexivorString(replaced);
}

bool LexivorString::ReplaceParameterElement(int index, std::u16string_view name, const LexivorString& replacement)
{
    const std::u16string_view units = View();
    // The index counts from 1, and only elements of the given name count; zero or less finds
    // nothing. With index 2, the first match lowers it to 1 and the second is replaced.
    for (size_t at = units.find(u'<'); at != std::u16string_view::npos && index > 0; at = units.find(u'<', at)) {
        const size_t end = ParameterElementEnd(units, at, name);
        if (end == std::u16string_view::npos) {
            // Step past this "<" only, since an element may begin right after it.
            ++at;
            continue;
        }
        if (--index == 0) {
            *this = LexivorString(std::u16string(units.substr(0, at)) + std::u16string(replacement.View()) +
                                  std::u16string(units.substr(end)));
            return true;
        }
        at = end;
    }
    return false;
}
