// The string operations: edits, character classes, numbers and the comparison with its hook.
#include "app/lexivor/LexivorSettings.h"
#include "app/lexivor/LexivorString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Edit = std::function<bool(LexivorString&)>;

// Returns true for edits that report nothing.
template <void (LexivorString::*Operation)()>
bool Always(LexivorString& text)
{
    (text.*Operation)();
    return true;
}

// Runs each row's edit on a fresh string and checks the new text, the reported result and that an
// earlier copy kept the old text.
TEST(LexivorString, EditsChangeTheTextAsTheirRulesSay)
{
    const LexivorString name(u"NAME");
    // Always takes the member as a template argument, so each instance is a plain function that
    // fits Edit.
    const Edit trim = Always<&LexivorString::Trim>;
    const Edit removeEllipsis = Always<&LexivorString::RemoveEllipsis>;
    const Edit expandEllipsis = Always<&LexivorString::ExpandEllipsis>;
    const Edit removeMnemonics = Always<&LexivorString::RemoveMnemonics>;
    const Edit clear = Always<&LexivorString::Clear>;
    const Edit removeExtension = [](LexivorString& text) { return text.RemoveExtension(); };
    // The digit is captured by value because the outer call has ended when the edit runs; name
    // lives as long as the test. The comma drops the result of the replacement and reports true.
    const auto placeholder = [&](int digit) {
        return [&name, digit](LexivorString& text) { return text.ReplacePlaceholder(digit, name), true; };
    };
    const auto parameter = [&](int index, std::u16string_view param) {
        return [&name, index, param](LexivorString& text) { return text.ReplaceParameterElement(index, param, name); };
    };
    // The last two members are the expected text and the expected return value; a row that reports
    // false also expects its text unchanged.
    struct Case {
        const char* name;
        std::u16string_view text;
        Edit edit;
        std::u16string_view result;
        bool reported;
    };
    // Some rows turn on the order of reading. In "&&&" the first two ampersands make one and the
    // last, with nothing after it, is dropped. In "^^1" the first caret has no digit behind it and
    // stays, while the second starts the placeholder. Parameter elements are counted from 1 and
    // only among those of the wanted name, so index 2 of "f" passes over "g" and takes the third
    // element. After a "<" that opens no element the search goes on at the next one.
    const Case cases[] = {
        {"trim", u"  a b  ", trim, u"a b", true},
        {"trim keeps other blanks", u"\t a \u00A0", trim, u"\t a \u00A0", true},
        {"trim of blanks alone", u"   ", trim, u"", true},
        {"remove a final ellipsis", u"Open\u2026", removeEllipsis, u"Open", true},
        {"remove final dots", u"Open...", removeEllipsis, u"Open", true},
        {"remove only a final ellipsis", u"Op\u2026en", removeEllipsis, u"Op\u2026en", true},
        {"two dots are no ellipsis", u"Open..", removeEllipsis, u"Open..", true},
        {"four dots lose three", u"Open....", removeEllipsis, u"Open.", true},
        {"expand a final ellipsis", u"Save As\u2026", expandEllipsis, u"Save As...", true},
        {"expand leaves dots", u"Save As...", expandEllipsis, u"Save As...", true},
        {"a mnemonic", u"&File", removeMnemonics, u"File", true},
        {"a doubled ampersand", u"Save && Close", removeMnemonics, u"Save & Close", true},
        {"an ampersand before a blank", u"A & B", removeMnemonics, u"A & B", true},
        {"a final ampersand", u"Edit&", removeMnemonics, u"Edit", true},
        {"three ampersands", u"&&&", removeMnemonics, u"&", true},
        {"cut at blank and backspace", u"&Open \b(O)", removeMnemonics, u"Open", true},
        {"clear", u"text", clear, u"", true},
        {"an extension", u"trace.v2.pelisca", removeExtension, u"trace.v2", true},
        {"no extension", u"trace", removeExtension, u"trace", false},
        {"a dot alone", u".", removeExtension, u"", true},
        {"a placeholder", u"^0 of ^1, ^0", placeholder(0), u"NAME of ^1, NAME", true},
        {"other carets stay", u"^^1 ^a ^", placeholder(1), u"^NAME ^a ^", true},
        {"no such placeholder", u"^2", placeholder(1), u"^2", true},
        {"a parameter element", u"Open <param name=\"file\"/> now", parameter(1, u"file"), u"Open NAME now", true},
        {"blanks between its parts", u"<  param name = \"f\"\t/>", parameter(1, u"f"), u"NAME", true},
        {"the second of the name", u"<param name=\"f\"/>, <param name=\"g\"/>, <param name=\"f\"/>",
         parameter(2, u"f"), u"<param name=\"f\"/>, <param name=\"g\"/>, NAME", true},
        {"fewer elements", u"<param name=\"f\"/>", parameter(2, u"f"), u"<param name=\"f\"/>", false},
        {"index 0", u"<param name=\"f\"/>", parameter(0, u"f"), u"<param name=\"f\"/>", false},
        {"another name", u"<param name=\"g\"/>", parameter(1, u"f"), u"<param name=\"g\"/>", false},
        {"an element not closed", u"<param name=\"f\">", parameter(1, u"f"), u"<param name=\"f\">", false},
        {"after a broken one", u"<<param name=\"f\"/>", parameter(1, u"f"), u"<NAME", true},
    };
    for (const Case& c : cases) {
        LexivorString text(c.text);
        // Taken before the edit, since copies can share one buffer: an edit that wrote into the
        // shared buffer would change this one too.
        const LexivorString before = text;
        EXPECT_EQ(c.edit(text), c.reported) << c.name;
        EXPECT_EQ(std::u16string(text.View()), std::u16string(c.result)) << c.name;
        EXPECT_EQ(std::u16string(before.View()), std::u16string(c.text)) << c.name << ": a copy changed with it";
    }
}

TEST(LexivorString, PlaceholdersAreFoundByTheirDigit)
{
    // The last caret has no digit after it and must not count as a placeholder or lead past the
    // end.
    const LexivorString text(u"^1 and ^9^");
    EXPECT_TRUE(text.HasPlaceholder(1));
    EXPECT_TRUE(text.HasPlaceholder(9));
    // Numbers that are not one decimal digit are never found; 10 must not be taken for "^1".
    for (const int digit : {0, 2, -1, 10})
        EXPECT_FALSE(text.HasPlaceholder(digit)) << digit;
}

TEST(LexivorString, CharacterClassesReadWhiteSpaceAndDigitsOfEveryScript)
{
    // The value is expected even where integer is false, because ToInteger still hands back what
    // it could read.
    struct Case {
        std::u16string_view text;
        bool whiteSpace;
        bool integer;
        int32_t value;
    };
    // Empty text counts as both white space and the integer 0, but blanks alone are no integer.
    // Other characters make the result false and are passed over: "1a2" gives 1, then 1 * 10 + 2 =
    // 12. A sign counts only in front, so "1-2" gives 12 as well. Digits of different scripts may
    // be mixed in one number. 4294967306 is 2^32 + 10 and wraps to 10.
    const Case cases[] = {
        {u"", true, true, 0},
        {u" \t\n\v\f\r\u00A0\u2000\u200B\u2028\u2029\u3000\uFEFF", true, false, 0},
        {u"\u200C", false, false, 0},
        {u"-12", false, true, -12},
        {u"+7", false, true, 7},
        {u"\u0661\u0662", false, true, 12},  // Arabic-Indic
        {u"1a2", false, false, 12},
        {u"\uFF13\u06F4\u096B\u09EC\u0A67\u0AE8", false, true, 345612},
        {u"\u0B69\u0BE7\u0C6A\u0CE5\u0D66\u0E59\u0ED1\u0F22", false, false, 3140912},  // U+0CE5 is no digit
        {u"\u00B9\u00B2\u00B3\u2070\u2074\u2089", false, true, 123049},
        {u"\u0BE6", false, false, 0},  // the Tamil zero is not read
        {u"\u2071\u2072\u2073", false, false, 0},
        {u"1-2", false, false, 12},
        {u"4294967306", false, true, 10},  // wraps
    };
    for (const Case& c : cases) {
        const LexivorString text(c.text);
        // No row expects -999, so the check also shows that ToInteger writes the value when it
        // returns false.
        int32_t value = -999;
        EXPECT_EQ(text.IsWhiteSpaceOnly(), c.whiteSpace) << text.Length();
        EXPECT_EQ(text.ToInteger(value), c.integer) << text.Length();
        EXPECT_EQ(value, c.value) << text.Length();
    }
    // INT32_MIN is the hard one: its magnitude, 2147483648, does not fit an int32_t.
    for (const int32_t number : {-12, 0, 7, INT32_MIN, INT32_MAX}) {
        int32_t value = 0;
        EXPECT_TRUE(LexivorString::FromInteger(number).ToInteger(value));
        EXPECT_EQ(value, number);
    }
    EXPECT_EQ(LexivorString::FromInteger(-12).View(), u"-12");
}

TEST(LexivorString, ComparisonsFollowTheInstalledFunction)
{
    struct Case {
        std::u16string_view a, b;
        int sign;
    };
    // The order is by code unit, not by alphabet: "B" is 0x42 and comes before "a", 0x61. U+FFFF
    // must come last, which holds only if units are compared as unsigned numbers.
    const Case cases[] = {
        {u"abc", u"abd", -1}, {u"abd", u"abc", 1}, {u"ab", u"abc", -1}, {u"", u"", 0},
        {u"abc", u"abc", 0},  {u"B", u"a", -1},   {u"\uFFFF", u"a", 1},
    };
    for (const Case& c : cases) {
        const LexivorString a(c.a), b(c.b);
        // Folds any difference to -1, 0 or 1; a result of -2 gives 0 - 1 = -1.
        const int sign = (a.Compare(b) > 0) - (a.Compare(b) < 0);
        EXPECT_EQ(sign, c.sign) << a.Length() << " " << b.Length();
        // The six operators must agree with Compare in every row.
        EXPECT_EQ(a == b, c.sign == 0);
        EXPECT_EQ(a != b, c.sign != 0);
        EXPECT_EQ(a < b, c.sign < 0);
        EXPECT_EQ(a <= b, c.sign <= 0);
        EXPECT_EQ(a > b, c.sign > 0);
        EXPECT_EQ(a >= b, c.sign >= 0);
    }
    EXPECT_EQ(LexivorString(u"abd").Compare(LexivorString(u"abc")), 1) << "the difference of the units";
    // All units of the shorter text match, so the lengths decide: 2 - 4 = -2.
    EXPECT_EQ(LexivorString(u"ab").Compare(LexivorString(u"abcd")), -2) << "the difference of the lengths";

    // Static, so that the lambda can count without a capture.
    static int calls = 0;
    LexivorSettings::SetCompare([](std::u16string_view a, std::u16string_view b) {
        ++calls;
        return int(b.size()) - int(a.size());  // longer first
    });
    const LexivorString shared(u"same");
    // The installed function would call these equal too, so only the call count shows that it was
    // not asked.
    EXPECT_TRUE(shared == LexivorString(shared));
    EXPECT_EQ(calls, 0) << "two handles on one buffer are equal without comparing";
    // The function returns 1 - 4 = -3, which puts the longer text first.
    EXPECT_TRUE(LexivorString(u"long") < LexivorString(u"a"));
    EXPECT_EQ(calls, 1);
    // The function stays in force until it is replaced, so it is taken out before other tests
    // compare. The next line would fail with it, as 4 - 1 = 3 is not less.
    LexivorSettings::SetCompare(nullptr);
    EXPECT_TRUE(LexivorString(u"a") < LexivorString(u"long"));
}

}
