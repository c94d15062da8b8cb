// Dictionaries read by index, copied and assigned, the process default dictionary and the registry's ids.
#include "app/lexivor/LexivorDictionary.h"
#include "app/lexivor/LexivorDictionaryRegistry.h"

#include "app/lexivor/tests/LexivorFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace lexivor_testing;

// The size is passed along with the pointer because UTF-16 text and binary tables contain zero
// bytes.
void load(LexivorDictionary& dictionary, const std::string& bytes)
{
    dictionary.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A missing key gives a marker text, so it can't be confused with an entry whose value is empty.
std::u16string valueOf(const LexivorDictionary& dictionary, std::string_view key)
{
    std::u16string value;
    return dictionary.FindValue(key, value) ? value : u"<absent>";
}

// Entries /a /b /c (index 0 to 2), the secondary text "alt" on /b, /c deleted.
LexivorDictionary binaryDictionary()
{
    // The built file ends in a four-byte count of secondary texts, which is zero. Those bytes are
    // replaced by a count of 1, 6 bytes of text data, entry index 1, offset 0 and a length of 6
    // bytes, since "alt" is three units of two bytes.
    std::string file = version2({{"/a", u"one"}, {"/b", u"two"}, {"/c", u"three"}});
    file.replace(file.size() - 4, 4, Bytes().u32(1).u32(6).u32(1).u32(0).u16(6).units(u"alt").text);
    LexivorDictionary dictionary;
    load(dictionary, file);
    // Delete returns the index the entry had. The slot remains, so index 2 reads as absent and is
    // not taken by a later entry.
    EXPECT_EQ(dictionary.Delete("/c"), 2);
    return dictionary;
}

LexivorDictionary textDictionary()
{
    LexivorDictionary dictionary;
    load(dictionary, utf16le(u"\"/a=one\"\n\"/b=two\"\n"));
    return dictionary;
}

// Cleared whatever a test leaves behind.
class DefaultDictionary : public testing::Test {
protected:
    // Runs after the test body, also when an assertion ended it early, so the static registry
    // carries no default over into the next test.
    ~DefaultDictionary() override { LexivorDictionaryRegistry::SetDefault(nullptr); }
};

// The fallback has four entries and the binary dictionary three, so an index can be missing from
// the first table and still be found in the second.
TEST_F(DefaultDictionary, IndicesReadBinaryTablesFallingBackForValuesOnly)
{
    const LexivorDictionary binary = binaryDictionary();
    const LexivorDictionary text = textDictionary();
    LexivorDictionary keyless;
    Version2 noKeys;
    noKeys.keys = false;
    load(keyless, version2({{"", u"bare"}}, noKeys));
    LexivorDictionary fallback;
    load(fallback, version2({{"/x", u"ex"}, {"/y", u"why"}, {"/z", u"zed"}, {"/w", u"double-u"}}));

    // The dictionary is held by reference, so the cases read the objects above, not copies. No
    // value means that the raw read returns false and the other read gives an empty string.
    struct Case {
        const char* name;
        const LexivorDictionary& dictionary;
        uint32_t index;
        bool withDefault;
        std::optional<std::u16string> value;
        std::optional<std::string> key;
        std::u16string secondary;
    };
    // Index 2 is deleted in the binary table and gives "zed" from the fallback; index 3 lies past
    // its end and gives "double-u"; index 4 is in neither. Key and secondary text stay absent even
    // where a value was borrowed. A text-mode dictionary gives nothing at index 2, although the
    // fallback has an entry there.
    const Case cases[] = {
        {"an entry", binary, 0, false, u"one", "/a", u""},
        {"an entry with a secondary text", binary, 1, false, u"two", "/b", u"alt"},
        {"a deleted entry", binary, 2, false, std::nullopt, std::nullopt, u""},
        {"past the last entry", binary, 3, false, std::nullopt, std::nullopt, u""},
        {"the largest index", binary, 0xFFFFFFFF, false, std::nullopt, std::nullopt, u""},
        {"text mode", text, 0, false, std::nullopt, std::nullopt, u""},
        {"an entry without key", keyless, 0, false, u"bare", std::nullopt, u""},
        {"an entry, with a default", binary, 1, true, u"two", "/b", u"alt"},
        {"a deleted entry, with a default", binary, 2, true, u"zed", std::nullopt, u""},
        {"past the last entry, with a default", binary, 3, true, u"double-u", std::nullopt, u""},
        {"past the default's entries", binary, 4, true, std::nullopt, std::nullopt, u""},
        {"text mode, with a default", text, 2, true, std::nullopt, std::nullopt, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, with null as well, so that a case without a default doesn't inherit
        // the one before it.
        LexivorDictionaryRegistry::SetDefault(c.withDefault ? &fallback : nullptr);
        // The marker shows that a failed raw read leaves the caller's string as it was.
        std::u16string raw = u"untouched";
        EXPECT_EQ(c.dictionary.RawValueByIndex(c.index, raw), c.value.has_value());
        EXPECT_EQ(raw, c.value.value_or(u"untouched"));
        EXPECT_EQ(c.dictionary.ValueByIndex(c.index).View(), c.value.value_or(u""));
        EXPECT_EQ(c.dictionary.KeyByIndex(c.index), c.key);
        EXPECT_EQ(c.dictionary.SecondaryTextByIndex(c.index).View(), c.secondary);
    }
}

TEST(LexivorDictionary, CopiesShareABinaryTableAndCopyTextEntries)
{
    const LexivorDictionary binary = binaryDictionary();
    LexivorDictionary copy(binary);
    EXPECT_TRUE(copy.IsBinaryMode());
    EXPECT_EQ(copy.Name(), "en_US");
    EXPECT_EQ(valueOf(copy, "/b"), u"two");
    // The deleted /c still occupies index 2, so the new entry gets 3.
    EXPECT_EQ(copy.AddOrReplace("/d", u"four"), 3);
    EXPECT_EQ(valueOf(binary, "/d"), u"four") << "the table is shared";

    LexivorDictionary text = textDictionary();
    const LexivorDictionary textCopy(text);
    EXPECT_FALSE(textCopy.IsBinaryMode());
    EXPECT_EQ(textCopy.Count(), 2u);
    // Loading adds to the original after the copy was made; had the two shared their entries, /c
    // would appear in both.
    load(text, utf16le(u"\"/c=three\"\n"));
    EXPECT_EQ(valueOf(textCopy, "/c"), u"<absent>") << "text entries are copied";

    // Assignment has to switch the mode in both directions. Going back to text mode must also drop
    // the name that came with the binary table.
    text = binary;
    EXPECT_TRUE(text.IsBinaryMode());
    EXPECT_EQ(valueOf(text, "/a"), u"one");
    EXPECT_EQ(text.Count(), binary.Count());
    text = textCopy;
    EXPECT_FALSE(text.IsBinaryMode());
    EXPECT_EQ(text.Name(), "");
    EXPECT_EQ(text.Count(), 2u);
    // Source and target are the same object here, so the assignment must not clear the entries
    // before it has read them.
    const LexivorDictionary& same = text;
    text = same;
    EXPECT_EQ(valueOf(text, "/b"), u"two");

    LexivorDictionary invalid;
    // A key that starts with "$$/" is malformed and makes the dictionary invalid, a state that a
    // copy has to carry over.
    load(invalid, utf16le(u"\"$$/malformed=x\"\n"));
    ASSERT_FALSE(invalid.IsValid());
    EXPECT_FALSE(LexivorDictionary(invalid).IsValid());
}

TEST_F(DefaultDictionary, LookupsThatMissAskTheDefaultDictionary)
{
    LexivorDictionary asked;
    // The text is copied out because the LexivorString returned by Lookup is a temporary, and a
    // view into it would dangle after the statement.
    const auto lookup = [&](const char* keyText) { return std::u16string(asked.Lookup(keyText).View()); };
    EXPECT_EQ(lookup("$$$/a=x"), u"x");
    {
        // The block ends the fallback's lifetime while it is still the default, which the checks
        // after the block rely on.
        LexivorDictionary fallback = textDictionary();
        fallback.SetProcessDefault();
        EXPECT_EQ(LexivorDictionaryRegistry::Default(), &fallback);
        EXPECT_EQ(lookup("$$$/a=x"), u"one");
        EXPECT_EQ(lookup("$$$/q=x"), u"x");
        // A malformed or empty key text gives an empty string: neither the fallback's /a nor the
        // text after "=" is used.
        EXPECT_EQ(lookup("$$/a=x"), u"");
        EXPECT_EQ(lookup(""), u"");
        EXPECT_EQ(valueOf(asked, "/b"), u"two");
        EXPECT_FALSE(asked.Contains("$$$/b")) << "only the dictionary itself is searched";
        // The default dictionary misses a key of its own here. It must go on to the default text
        // and not ask itself again.
        EXPECT_EQ(fallback.Lookup("$$$/q=x").View(), u"x");
        load(asked, utf16le(u"\"/a=own\"\n"));
        EXPECT_EQ(lookup("$$$/a=x"), u"own");
    }
    EXPECT_EQ(LexivorDictionaryRegistry::Default(), nullptr) << "a deleted dictionary is no longer the default";
    EXPECT_EQ(lookup("$$$/b=x"), u"x");
}

TEST_F(DefaultDictionary, RegistryDictionariesAreKeptByTheirIds)
{
    // Negative ids and the largest 32-bit value are valid ids too. Two requests for one id must
    // give the same address, as callers may hold on to the reference.
    const int32_t ids[] = {0, 7, -3, 2147483647};
    for (const int32_t id : ids)
        EXPECT_EQ(&LexivorDictionaryRegistry::Dictionary(id), &LexivorDictionaryRegistry::Dictionary(id)) << id;
    EXPECT_NE(&LexivorDictionaryRegistry::Dictionary(7), &LexivorDictionaryRegistry::Dictionary(0));
    // The registry hands out its stored dictionary by reference, so this load is visible to each
    // later request for id 7.
    load(LexivorDictionaryRegistry::Dictionary(7), utf16le(u"\"/a=seven\"\n"));
    struct Case {
        int32_t id;
        const char* keyText;
        std::u16string_view text;
    };
    const Case cases[] = {
        {7, "$$$/a=x", u"seven"},
        {0, "$$$/a=x", u"x"},
        {12345, "$$$/a=x", u"x"},  // made on this request
        {7, "$$$/b=x", u"x"},
        {7, "/a", u"seven"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LexivorDictionaryRegistry::StringFromKey(c.keyText, c.id).View(), c.text) << c.id << c.keyText;

    // An id can be given in place of a pointer. Dictionary 0 has no /a, so its lookup now finds
    // the one in dictionary 7; before this call it gave "x".
    LexivorDictionaryRegistry::SetDefault(7);
    EXPECT_EQ(LexivorDictionaryRegistry::Default(), &LexivorDictionaryRegistry::Dictionary(7));
    EXPECT_EQ(LexivorDictionaryRegistry::StringFromKey("$$$/a=x", 0).View(), u"seven");
}

}
