// UTF-8 and UTF-16 conversions: round trips and malformed input.
#include "platform/unicode/Utf16.h"

#include <gtest/gtest.h>

namespace {

using platform::utf16ToUtf8;
using platform::utf8ToUtf16;

// Checks the conversions against tables of expected pairs: well-formed text in both directions,
// malformed UTF-8 towards UTF-16, and unpaired surrogates towards UTF-8. In the malformed cases
// each refused byte gives one unit of output, because the decoder moves on by a single byte after
// a failure.
TEST(Utf16, WellFormedTextRoundTrips)
{
    // The rows cover UTF-8 forms of one to four bytes, with U+FFFF as the last value in one unit
    // and U+10FFFF as the last of all.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"Telemetry 20130412T153012.kvl", u"Telemetry 20130412T153012.kvl"},
        {"Caf\xC3\xA9", u"Caf\u00E9"},
        {"\xE2\x82\xAC 5", u"\u20AC 5"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Utf16, MalformedUtf8BecomesReplacementCharacters)
{
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a\x80z", u"a\uFFFDz"},                // stray continuation byte
        {"\xC0\x80", u"\uFFFD\uFFFD"},          // overlong NUL
        {"\xE2\x82", u"\uFFFD\uFFFD"},          // truncated sequence
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
}

TEST(Utf16, MalformedUtf8CanBeWidenedByteByByte)
{
    // CE BC is valid and gives one unit, while a lone B5 keeps its value. EF BF BD is a written
    // U+FFFD and must stay one, although the decoder returns the same value for malformed bytes.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"(\xCE\xBCs)", u"(\u03BCs)"},
        {"(\xB5s)", u"(\u00B5s)"},
        {"\xC0\x80", u"\u00C0\u0080"},
        {"\xE2\x82", u"\u00E2\u0082"},
        {"\xED\xA0\x80", u"\u00ED\u00A0\u0080"},
        {"\xEF\xBF\xBD\xFF", u"\uFFFD\u00FF"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::utf8OrBytesToUtf16(c.utf8), c.utf16) << c.utf8;
}

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters)
{
    EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', char16_t(0xD800)}), "a\xEF\xBF\xBD");
    // The literal is split because b is a hex digit and would be read as part of the escape before
    // it.
    EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xDC00), u'b'}), "\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xD800), u'c'}), "\xEF\xBF\xBD" "c");
}

}
