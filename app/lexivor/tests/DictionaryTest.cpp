// The dictionary as a library: streams and memory, shared strings, and the binary table's additions, segments,
// replaced values and deletions.
#include "app/lexivor/LexivorDictionary.h"

#include "app/lexivor/tests/LexivorFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace lexivor_testing;

// The marker text keeps a missing key apart from an entry with an empty value, which the tests of
// replaced values need.
std::u16string valueOf(const LexivorDictionary& dictionary, std::string_view key)
{
    std::u16string value;
    return dictionary.FindValue(key, value) ? value : u"<absent>";
}

void loadMemory(LexivorDictionary& dictionary, const std::string& bytes)
{
    dictionary.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The string stream lives only for this call, so the dictionary has to take all it needs from it
// while loading.
void loadStream(LexivorDictionary& dictionary, const std::string& bytes)
{
    std::istringstream in(bytes);
    dictionary.LoadFromStream(in);
}

// From a stream the mark becomes part of the first line, where one byte of it, 0xFF, stands before
// the key. The line then no longer starts with "$$$", so the prefix is kept in the key too. From
// memory the mark is skipped and the key is plain "/a".
TEST(LexivorDictionary, StreamsKeepTheMarkInTheFirstLineWhileMemorySkipsIt)
{
    const std::string bytes = utf16le(u"$$$/a=b\r\n");
    LexivorDictionary fromStream, fromMemory;
    loadStream(fromStream, bytes);
    loadMemory(fromMemory, bytes);
    EXPECT_EQ(valueOf(fromStream, "\xFF$$$/a"), u"b");
    EXPECT_EQ(valueOf(fromMemory, "/a"), u"b");

    // A single byte is too short and leaves the dictionary invalid, while an empty stream counts
    // as a valid file without entries.
    LexivorDictionary tooShort, empty;
    loadMemory(tooShort, "a");
    EXPECT_FALSE(tooShort.IsValid());
    loadStream(empty, "");
    EXPECT_TRUE(empty.IsValid());
    EXPECT_EQ(empty.Count(), 0u);
}

// Zero bytes without end.
class EndlessZeros : public std::streambuf {
protected:
    // Each call offers the same 4096 zeros again and returns the character 0, which is not the
    // end-of-file value. A reader therefore never sees an end.
    int_type underflow() override
    {
        setg(zeros_, zeros_, zeros_ + sizeof zeros_);
        return 0;
    }

private:
    char zeros_[4096] = {};
};

// The load has to stop at its own limit; a reader that waits for the end of the stream would never
// return here.
TEST(LexivorDictionary, StreamsOverTheLimitAreNotRead)
{
    EndlessZeros zeros;
    std::istream in(&zeros);
    LexivorDictionary dictionary;
    dictionary.LoadFromStream(in);
    EXPECT_FALSE(dictionary.IsValid());
    EXPECT_EQ(dictionary.Count(), 0u);
}

TEST(LexivorDictionary, LookupsShareTheStoredText)
{
    LexivorDictionary dictionary;
    loadMemory(dictionary, utf16le(u"\"/a=shared text\"\n"));
    const LexivorString first = dictionary.Lookup("$$$/a=x");
    const LexivorString second = dictionary.Lookup("/a");
    EXPECT_EQ(first.View(), u"shared text");
    // Equal addresses show that both results refer to one stored text, whether the key was written
    // with prefix and default or on its own.
    EXPECT_EQ(first.View().data(), second.View().data());
    // On a miss the default text is unescaped before it is returned, so the named characters
    // appear as angle brackets.
    EXPECT_EQ(dictionary.Lookup("$$$/b=#{lt}x#{gt}").View(), u"<x>");
    EXPECT_TRUE(dictionary.Lookup("$$/a=x").IsEmpty());
    EXPECT_TRUE(dictionary.Lookup("").IsEmpty());
    EXPECT_FALSE(dictionary.Contains("$$/a"));
    EXPECT_TRUE(dictionary.Contains("$$$/a=anything"));
}

// The letter repeats after 26 entries, but neighbours differ: entry 99 has V (99 % 26 = 21) and
// entry 100 has W. A mix-up where one segment ends and the next begins would show.
std::u16string numbered(int i) { return u"value " + std::u16string(1, char16_t(u'A' + i % 26)) + u"!"; }

TEST(LexivorDictionary, AdditionsFillSegmentsOfAHundredAndLaterFilesContinueThem)
{
    LexivorDictionary dictionary;
    // The binary file comes first so that the text lines loaded later are added to its table and
    // not kept as text entries.
    loadMemory(dictionary, version2({{"/file", u"from the file"}}));
    ASSERT_TRUE(dictionary.IsBinaryMode());
    std::u16string lines;
    // The keys have three digits: 149 gives 149 / 100 = 1, 149 / 10 % 10 = 4 and 149 % 10 = 9, so
    // "/k149".
    for (int i = 0; i < 150; ++i)
        lines += u"\"/k" + std::u16string(1, char16_t(u'0' + i / 100)) + char16_t(u'0' + i / 10 % 10) +
                 char16_t(u'0' + i % 10) + u"=" + numbered(i) + u"\"\n";
    loadMemory(dictionary, utf16le(lines));
    EXPECT_EQ(dictionary.Count(), 151u);
    // A file whose segment starts where the table ends is taken as it is; one that starts elsewhere is not.
    loadMemory(dictionary, version2({{"/next", u"appended"}}, {7, false, 151}));
    // The table has 152 entries by now and this segment claims to start at 100. It is left out,
    // but the dictionary stays valid.
    loadMemory(dictionary, version2({{"/lost", u"left out"}}, {7, false, 100}));
    EXPECT_EQ(dictionary.Count(), 152u);
    EXPECT_TRUE(dictionary.IsValid());
    EXPECT_EQ(valueOf(dictionary, "/file"), u"from the file");
    EXPECT_EQ(valueOf(dictionary, "/k000"), numbered(0));
    EXPECT_EQ(valueOf(dictionary, "/k099"), numbered(99));
    EXPECT_EQ(valueOf(dictionary, "/k100"), numbered(100));
    EXPECT_EQ(valueOf(dictionary, "/k149"), numbered(149));
    EXPECT_EQ(valueOf(dictionary, "/next"), u"appended");
    EXPECT_EQ(valueOf(dictionary, "/lost"), u"<absent>");
    // Added after the file: the open segment was closed, so the index follows the file's entry.
    EXPECT_EQ(dictionary.AddOrReplace("$$$/after=x", u"after"), 152);
    EXPECT_EQ(valueOf(dictionary, "/after"), u"after");
}

TEST(LexivorDictionary, ReplacedValuesGrowAndShrinkWithoutTouchingTheirNeighbours)
{
    LexivorDictionary dictionary;
    loadMemory(dictionary, version2({{"/a", u"abc"}, {"/b", u"neighbour"}}));
    // The lengths go from 3 units to 13, 2, 0 and then past all of them, so the value outgrows its
    // place twice. The index must remain 0, and the neighbour is read after each step to reveal an
    // overwrite.
    for (const std::u16string value : {u"a longer text", u"ab", u"", u"longer than every text before it"}) {
        EXPECT_EQ(dictionary.AddOrReplace("/a", value), 0);
        EXPECT_EQ(valueOf(dictionary, "/a"), value);
        EXPECT_EQ(valueOf(dictionary, "/b"), u"neighbour");
    }
    // A file merged in replaces values the same way.
    loadMemory(dictionary, version2({{"/b", u"x"}, {"/a", u"short"}}));
    // The merged file lists its keys in the opposite order, so values have to be matched by key
    // and not by index.
    EXPECT_EQ(valueOf(dictionary, "/a"), u"short");
    EXPECT_EQ(valueOf(dictionary, "/b"), u"x");
    EXPECT_EQ(dictionary.Count(), 2u);
}

TEST(LexivorDictionary, DeletedEntriesAreNoLongerFoundCountedOrWritten)
{
    LexivorDictionary dictionary;
    loadMemory(dictionary, version2({{"/a", u"one"}, {"/b", u"two"}, {"/c", u"three"}}));
    // Delete accepts the full key text and ignores the default after "=". It returns the freed
    // index, or -1 when there is nothing to delete.
    EXPECT_EQ(dictionary.Delete("$$$/b=x"), 1);
    EXPECT_EQ(dictionary.Delete("$$$/b=x"), -1);
    EXPECT_FALSE(dictionary.Contains("/b"));
    EXPECT_EQ(dictionary.Lookup("$$$/b=default").View(), u"default");
    EXPECT_EQ(dictionary.Count(), 2u);
    // The deleted slot 1 is not reused: a key that is added again gets the next index, 3.
    EXPECT_EQ(dictionary.AddOrReplace("/b", u"again"), 3);
    EXPECT_EQ(valueOf(dictionary, "/b"), u"again");

    std::ostringstream text, binary;
    ASSERT_TRUE(dictionary.Write(text, {LexivorDictionary::WriteMode::Text}));
    ASSERT_TRUE(dictionary.Write(binary, {LexivorDictionary::WriteMode::Binary}));
    // Both forms are read back, and the count of 3 covers /a, /c and the new /b; the deleted one
    // would make it 4.
    for (const std::string& written : {text.str(), binary.str()}) {
        LexivorDictionary reread;
        loadStream(reread, written);
        EXPECT_EQ(reread.Count(), 3u);
        EXPECT_EQ(valueOf(reread, "/b"), u"again");
    }
    // This dictionary never loaded a binary file, so it has no table indices to report and both
    // calls return -1.
    LexivorDictionary textMode;
    EXPECT_EQ(textMode.AddOrReplace("/a", u"x"), -1);
    EXPECT_EQ(textMode.Delete("/a"), -1);
}

TEST(LexivorDictionary, SecondaryTextsAreKeptWhenWritten)
{
    // One secondary text, on the second entry.
    const std::string secondary = Bytes().u32(1).u32(6).u32(1).u32(0).u16(6).units(u"alt").text;
    std::string file = version2({{"/a", u"one"}, {"/b", u"two"}});
    // The last four bytes are the file's zero count of secondary texts, which the block with one
    // text replaces.
    file.replace(file.size() - 4, 4, secondary);
    LexivorDictionary dictionary;
    loadMemory(dictionary, file);
    ASSERT_TRUE(dictionary.IsValid());
    EXPECT_EQ(valueOf(dictionary, "/b"), u"two");
    std::ostringstream out;
    ASSERT_TRUE(dictionary.Write(out, {LexivorDictionary::WriteMode::Binary}));
    // The comparison is byte for byte, so the writer has to reproduce the order, the offsets and
    // the bucket lists as well as the texts.
    EXPECT_EQ(out.str(), file);
}

TEST(LexivorDictionary, TextTooLongForTheBinaryTableMakesItInvalid)
{
    LexivorDictionary dictionary;
    loadMemory(dictionary, version2({{"/a", u"one"}}));
    // 40000 units take 80000 bytes, and the table's 16-bit length field ends at 65535. The entry
    // is left out and the dictionary becomes invalid, but the line after it is still read.
    loadMemory(dictionary, utf16le(u"\"/long=" + std::u16string(40000, u'x') + u"\"\n\"/b=two\"\n"));
    EXPECT_FALSE(dictionary.IsValid());
    EXPECT_EQ(valueOf(dictionary, "/long"), u"<absent>");
    EXPECT_EQ(valueOf(dictionary, "/b"), u"two");

    // In text mode any length is held, but the binary form has no room for it.
    LexivorDictionary text;
    loadMemory(text, utf16le(u"\"/long=" + std::u16string(40000, u'x') + u"\"\n"));
    EXPECT_TRUE(text.IsValid());
    EXPECT_EQ(valueOf(text, "/long").size(), 40000u);
    std::ostringstream out;
    // The length has to be checked before the first byte goes out, since a failed write must leave
    // the stream empty.
    EXPECT_FALSE(text.Write(out, {LexivorDictionary::WriteMode::Binary}));
    EXPECT_TRUE(out.str().empty());
}

}
