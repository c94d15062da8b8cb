// Character-set decoding: named sets, the locale's set, and bytes that are no text of the set.
#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(CodePage, NamedSetsDecodeAndRefuseWhatTheyCannotHold)
{
    platform::CodePageDecoder utf8("UTF-8");
    std::u16string out;
    ASSERT_TRUE(utf8.decode("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", out));
    EXPECT_EQ(out, u"Gr\u00FC\u00DFe \U0001F600");
    EXPECT_FALSE(utf8.decode("a\xFF", out));
    EXPECT_FALSE(utf8.decode("\xE2\x82", out));  // ends inside a character
    ASSERT_TRUE(utf8.decode("again", out));
    EXPECT_EQ(out, u"again");
    ASSERT_TRUE(utf8.decode("", out));
    EXPECT_EQ(out, u"");

    platform::CodePageDecoder latin1("ISO-8859-1");
    ASSERT_TRUE(latin1.decode(std::string(3000, '\xE9'), out));
    EXPECT_EQ(out, std::u16string(3000, u'\u00E9'));

    platform::CodePageDecoder unknown("NO-SUCH-SET-7");
    EXPECT_FALSE(unknown.decode("a", out));
}

TEST(CodePage, TheLocalesSetIsUsedWithoutAName)
{
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    platform::CodePageDecoder locale;
    std::u16string out;
    EXPECT_TRUE(locale.decode("\xCE\xBCs", out));
    EXPECT_EQ(out, u"\u03BCs");
    std::setlocale(LC_CTYPE, previous.c_str());
}

}
