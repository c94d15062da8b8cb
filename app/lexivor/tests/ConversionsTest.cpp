// Code-page conversions: the installed functions and their defaults, strings to and from code-page bytes, and the
// default texts of lookups.
#include "app/lexivor/LexivorDictionary.h"
#include "app/lexivor/LexivorError.h"
#include "app/lexivor/LexivorSettings.h"
#include "app/lexivor/LexivorString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// Code pages are passed by address, so these constants need storage of their own. A null pointer
// is a third case, distinct from a pointer to 0.
const int kUtf8 = 1;
const int kNoCodePage = 0;

// The error code a call raised, or none.
template <class Call>
std::optional<uint32_t> Raised(Call&& call)
{
    // Only the library's own error is turned into a code; an exception of another type passes
    // through and fails the calling test.
    try {
        call();
    } catch (const LexivorError& error) {
        return error.Code();
    }
    return std::nullopt;
}

// Every byte up to its value plus one, as a code page that tests can tell from the others.
size_t ShiftedSize(LexivorCodePage, std::string_view bytes) { return bytes.size(); }
// The cast through unsigned char keeps bytes from 0x80 up from turning negative where char is
// signed: 0xFF becomes 0x100. One unit is written per byte, which is the size ShiftedSize
// announces, so the capacity is not looked at.
size_t Shifted(LexivorCodePage, std::string_view bytes, char16_t* out, size_t)
{
    for (const char byte : bytes)
        *out++ = char16_t(static_cast<unsigned char>(byte) + 1);
    return bytes.size();
}

// The conversions are process-wide, so this test ends by installing an empty set; the tests after
// it count on the defaults.
TEST(LexivorConversions, MissingFunctionsRestoreTheDefaults)
{
    EXPECT_TRUE(LexivorSettings::ConversionsAreDefault());
    // Only the direction from bytes to text is filled in. The two members for the other direction
    // stay unset and must be replaced by their defaults.
    LexivorConversions shifted;
    shifted.toUtf16Size = ShiftedSize;
    shifted.toUtf16 = Shifted;
    LexivorSettings::SetConversions(shifted);
    EXPECT_FALSE(LexivorSettings::ConversionsAreDefault());
    EXPECT_EQ(LexivorString::FromCodePage("abc", &kUtf8).View(), u"bcd");
    // U+00E9 takes two bytes in UTF-8 and the size includes the terminator, which makes 3.
    EXPECT_EQ(LexivorString(u"\u00E9").CodePageSize(&kUtf8), 3u) << "the other direction kept its default";
    EXPECT_EQ(LexivorDictionary().Lookup("$$$/a=abc", &kUtf8).View(), u"bcd") << "a default text converted";
    // A pointer to 0 bypasses the installed function: each byte becomes the unit of the same
    // value, so "abc" is not shifted.
    EXPECT_EQ(LexivorDictionary().Lookup("$$$/a=abc", &kNoCodePage).View(), u"abc") << "a default text widened";
    LexivorSettings::SetConversions({});
    EXPECT_TRUE(LexivorSettings::ConversionsAreDefault());
    EXPECT_EQ(LexivorString::FromCodePage("abc", &kUtf8).View(), u"abc");
}

TEST(LexivorConversions, BytesOfACodePageBecomeTextOrRaise)
{
    // When an error is expected, text stays empty, because the assignment in the loop is never
    // reached.
    struct Case {
        std::string_view bytes;
        const int* codePage;
        std::u16string_view text;
        std::optional<uint32_t> error;
    };
    const Case cases[] = {
        {"Gr\xC3\xBC\xC3\x9F" "e", &kUtf8, u"Gr\u00FC\u00DFe", std::nullopt},
        {"", &kUtf8, u"", std::nullopt},
        {"a\xFF", &kUtf8, u"", LexivorError::kConversionFailed},
        {"\xE2\x82", &kUtf8, u"", LexivorError::kConversionFailed},  // ends inside a character
        {"plain", nullptr, u"plain", std::nullopt},                   // the locale's set
    };
    for (const Case& c : cases) {
        LexivorString text;
        EXPECT_EQ(Raised([&] { text = LexivorString::FromCodePage(c.bytes, c.codePage); }), c.error) << c.bytes;
        EXPECT_EQ(text.View(), c.text) << c.bytes;
    }
    // A lone 0xE9 at the end is an unfinished character in UTF-8, so the same bytes raise with one
    // code page and widen to U+00E9 with the other.
    const LexivorDictionary empty;
    EXPECT_EQ(empty.Lookup("$$$/a=caf\xC3\xA9", &kUtf8).View(), u"caf\u00E9");
    EXPECT_EQ(Raised([&] { empty.Lookup("$$$/a=caf\xE9", &kUtf8); }), LexivorError::kConversionFailed);
    EXPECT_EQ(empty.Lookup("$$$/a=caf\xE9", &kNoCodePage).View(), u"caf\u00E9");

    // From here to the reset, calls that name no code page use UTF-8 and raise for malformed
    // bytes. The setting is process-wide and has to go back to null before the test ends.
    LexivorSettings::SetDefaultCodePage(&kUtf8);
    EXPECT_EQ(LexivorSettings::DefaultCodePage(), &kUtf8);
    EXPECT_EQ(Raised([] { LexivorString::FromCodePage("a\xFF"); }), LexivorError::kConversionFailed);
    EXPECT_EQ(Raised([&] { empty.Lookup("$$$/a=caf\xE9"); }), LexivorError::kConversionFailed);
    LexivorSettings::SetDefaultCodePage(nullptr);
    EXPECT_EQ(empty.Lookup("$$$/a=caf\xE9").View(), u"caf\u00E9");
}

TEST(LexivorConversions, CopiesIntoCodePageBuffersHoldWholeCharactersOrRaise)
{
    using Form = LexivorString::ByteForm;
    // One length byte can state at most 255, so 300 units are cut to 255 bytes even though the
    // capacity of 400 would hold them all.
    const std::u16string longText(300, u'x');
    const std::string longBytes(255, 'x');
    struct Case {
        const char* name;
        std::u16string_view text;
        size_t capacity;
        Form form;
        std::string_view bytes;  // the text written, before its terminator or after its length byte
        std::optional<uint32_t> error;
    };
    // The word takes 2 + 2 + 2 + 1 = 7 bytes, so 8 hold it with its terminator. A capacity of 7
    // leaves 6 for text and drops the "e"; a capacity of 4 leaves 3, where the two-byte third
    // character would be split, so only "Gr" is written. With a length byte, 5 leaves 4, enough
    // for three characters.
    const Case cases[] = {
        {"fits", u"Gr\u00FC\u00DFe", 8, Form::ZeroTerminated, "Gr\xC3\xBC\xC3\x9F" "e", std::nullopt},
        {"no room for the terminator", u"Gr\u00FC\u00DFe", 7, Form::ZeroTerminated, "Gr\xC3\xBC\xC3\x9F", 0x42554646},
        {"half a character", u"Gr\u00FC\u00DFe", 4, Form::ZeroTerminated, "Gr", 0x42554646},
        {"room for the terminator only", u"abc", 1, Form::ZeroTerminated, "", 0x42554646},
        {"empty", u"", 1, Form::ZeroTerminated, "", std::nullopt},
        {"prefixed", u"Gr\u00FC\u00DFe", 8, Form::LengthPrefixed, "Gr\xC3\xBC\xC3\x9F" "e", std::nullopt},
        {"prefixed, cut", u"Gr\u00FC\u00DFe", 5, Form::LengthPrefixed, "Gr\xC3\xBC", 0x42554646},
        {"prefixed beyond 255 bytes", longText, 400, Form::LengthPrefixed, longBytes, 0x42554646},
        {"no character in the set", u"a\xD800", 8, Form::ZeroTerminated, "", 0x6875683F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four bytes beyond the stated capacity stay '#' unless the copy runs over its end.
        std::string buffer(c.capacity + 4, '#');
        const LexivorString text(c.text);
        size_t written = 0;
        EXPECT_EQ(Raised([&] { written = text.CopyToCodePage(buffer.data(), c.capacity, c.form, &kUtf8); }), c.error);
        // After a failed conversion nothing is expected of the buffer's content, so the checks
        // below apply only to texts that were written whole or cut.
        if (c.error == LexivorError::kConversionFailed)
            continue;
        // Reading up to the first zero also proves the terminator: without it the '#' padding
        // would become part of the string.
        if (c.form == Form::ZeroTerminated) {
            EXPECT_EQ(std::string(buffer.c_str()), c.bytes);
        } else {
            EXPECT_EQ(static_cast<unsigned char>(buffer[0]), c.bytes.size());
            EXPECT_EQ(buffer.substr(1, c.bytes.size()), c.bytes);
        }
        // The returned count leaves out the terminator or length byte. A call that raised never
        // assigned it.
        if (!c.error) {
            EXPECT_EQ(written, c.bytes.size());
        }
        EXPECT_EQ(buffer.substr(c.capacity), "####") << "written past the capacity";
    }
    // With a capacity of 0 there is no room even for the terminator, so the call raises instead of
    // writing through the null pointer.
    EXPECT_EQ(Raised([] { LexivorString(u"a").CopyToCodePage(nullptr, 0, Form::ZeroTerminated); }), 0x42554646u);
    EXPECT_EQ(LexivorString(u"Gr\u00FC\u00DFe").CodePageSize(&kUtf8), 8u);
    EXPECT_EQ(LexivorString().CodePageSize(&kUtf8), 1u);
    EXPECT_EQ(Raised([] { LexivorString(u"\xDC00").CodePageSize(&kUtf8); }), LexivorError::kConversionFailed);
}

}
