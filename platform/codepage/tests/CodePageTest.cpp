// Character-set conversions: named sets, the locale's set, bytes that are no text of the set, units that have no
// character in it, and encodings cut at a limit.
#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

namespace {

// Runs the decoder and encoder against literal bytes and UTF-16 units, covering success, refusal
// and output cut at a limit. The encoder cases sit in a table, with a fresh encoder for each row,
// while one UTF-8 decoder is reused across good and bad input. The last test changes the
// process-wide locale and has to put it back.
TEST(CodePage, NamedSetsDecodeAndRefuseWhatTheyCannotHold)
{
    platform::CodePageDecoder utf8("UTF-8");
    std::u16string out;
    // The literal is split because a hex escape takes all hex digits after it, and the "e" would
    // join \x9F.
    ASSERT_TRUE(utf8.decode("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", out));
    EXPECT_EQ(out, u"Gr\u00FC\u00DFe \U0001F600");
    EXPECT_FALSE(utf8.decode("a\xFF", out));
    EXPECT_FALSE(utf8.decode("\xE2\x82", out));  // ends inside a character
    // The same decoder must work after two failures, which depends on convert resetting the
    // descriptor.
    ASSERT_TRUE(utf8.decode("again", out));
    EXPECT_EQ(out, u"again");
    ASSERT_TRUE(utf8.decode("", out));
    EXPECT_EQ(out, u"");

    platform::CodePageDecoder latin1("ISO-8859-1");
    // Each byte becomes one unit, so the 3000 units fit the first output size of 3000 + 8.
    ASSERT_TRUE(latin1.decode(std::string(3000, '\xE9'), out));
    EXPECT_EQ(out, std::u16string(3000, u'\u00E9'));

    // Construction accepts an unknown name, since the set is not opened until decode needs it.
    platform::CodePageDecoder unknown("NO-SUCH-SET-7");
    EXPECT_FALSE(unknown.decode("a", out));
}

TEST(CodePage, EncodingWritesWholeCharactersUpToTheLimit)
{
    using Result = platform::CodePageEncoder::Result;
    struct Case {
        const char* set;
        std::u16string_view units;
        std::size_t limit;
        Result result;
        std::string_view bytes;
    };
    // Limits count bytes, not characters: U+1F600 takes four bytes in UTF-8, so a limit of 3
    // leaves the output empty.
    const Case cases[] = {
        {"UTF-8", u"Gr\u00FC\u00DFe \U0001F600", SIZE_MAX, Result::done, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80"},
        {"UTF-8", u"", 0, Result::done, ""},
        {"UTF-8", u"a\u00FC", 2, Result::full, "a"},  // the two bytes of \u00FC do not fit after "a"
        {"UTF-8", u"a\u00FC", 3, Result::done, "a\xC3\xBC"},
        {"UTF-8", u"\U0001F600b", 3, Result::full, ""},
        {"UTF-8", u"ab", 0, Result::full, ""},
        {"UTF-8", u"a\xD800" u"b", SIZE_MAX, Result::failed, ""},  // an unpaired surrogate
        {"ISO-8859-1", std::u16string_view(u"\u00E9\u00E9\u00E9"), SIZE_MAX, Result::done, "\xE9\xE9\xE9"},
        {"ISO-8859-1", u"\u20AC", SIZE_MAX, Result::failed, ""},  // no euro sign in the set
        {"NO-SUCH-SET-7", u"a", SIZE_MAX, Result::failed, ""},
    };
    for (const Case& c : cases) {
        platform::CodePageEncoder encoder(c.set);
        // Old content shows that encode clears the string, even for empty units.
        std::string out = "old";
        const Result result = encoder.encode(c.units, out, c.limit);
        EXPECT_EQ(result, c.result) << c.set << " limit " << c.limit;
        // After a failure the content of the output is not specified, so it is not compared.
        if (result != Result::failed) {
            EXPECT_EQ(out, c.bytes) << c.set << " limit " << c.limit;
        }
    }
    platform::CodePageEncoder latin1("ISO-8859-1");
    std::string out;
    ASSERT_EQ(latin1.encode(std::u16string(3000, u'\u00E9'), out), Result::done);
    EXPECT_EQ(out, std::string(3000, '\xE9'));
}

TEST(CodePage, TheLocalesSetIsUsedWithoutAName)
{
    // Copied into a string, because the next setlocale may overwrite the text behind the returned
    // pointer.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    platform::CodePageDecoder locale;
    std::u16string out;
    EXPECT_TRUE(locale.decode("\xCE\xBCs", out));
    EXPECT_EQ(out, u"\u03BCs");
    std::string bytes;
    // A new encoder opens its set during this call, so the changed locale must still be in force
    // here.
    EXPECT_EQ(platform::CodePageEncoder().encode(u"\u03BCs", bytes), platform::CodePageEncoder::Result::done);
    EXPECT_EQ(bytes, "\xCE\xBCs");
    std::setlocale(LC_CTYPE, previous.c_str());
}

}
