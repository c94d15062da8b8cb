// Tests of the string pool: dense stable ids, chunk packing, large strings and table growth.
#include "telemetry/database/StringPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using telemetry::StringPool;
using telemetry::StringStorage;
using telemetry::internString;

// Exercises the string pool through internString, which gives a text its id, and getString, which
// maps an id back to a stored address. Each test builds its own pool, so the expected ids follow
// directly from the order of the intern calls. Id 0 is taken from the start, which is why the
// first text gets 1 and count() is one more than the number of interned texts. Several tests
// intern their texts a second time, to prove that lookup finds the old id and adds nothing.
TEST(StringPool, IdsAreDenseFromOneAndStableForTheSameText)
{
    StringPool pool;
    EXPECT_EQ(pool.count(), 1u);
    EXPECT_STREQ(pool.getString(0), "");
    EXPECT_EQ(internString(pool, "alpha"), 1u);
    EXPECT_EQ(internString(pool, "beta"), 2u);
    EXPECT_EQ(internString(pool, "alpha"), 1u);
    EXPECT_EQ(internString(pool, "Alpha"), 3u);
    // Interning an empty text gives it an id of its own; id 0 also reads as "" but is not returned
    // for it.
    EXPECT_EQ(internString(pool, ""), 4u);
    EXPECT_EQ(internString(pool, ""), 4u);
    EXPECT_STREQ(pool.getString(2), "beta");
    EXPECT_EQ(pool.getString(5), nullptr);
}

TEST(StringPool, BytesAboveSevenBitsInternAndLookUp)
{
    StringPool pool;
    // These bytes are negative where char is signed, so hashing or comparing must not depend on
    // the sign.
    const std::vector<std::string> texts{"\xC3\xA9t\xC3\xA9", "\xFF", "\x80\x7F", "caf\xC3\xA9"};
    for (const std::string& text : texts)
        internString(pool, text);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(internString(pool, texts[i]), i + 1);
        EXPECT_EQ(pool.getString(uint32_t(i + 1)), texts[i]);
    }
}

TEST(StringPool, TextEndsAtItsFirstZeroByte)
{
    StringPool pool;
    const uint32_t id = internString(pool, "name");
    // The explicit length 9 carries the zero byte and "tail" into the view; the match with "name"
    // shows that only the first four bytes count.
    EXPECT_EQ(internString(pool, std::string_view("name\0tail", 9)), id);
}

TEST(StringPool, ChunksAndLargeStringsKeepAddressesAndCountMemory)
{
    StringPool pool;
    const uint64_t empty = pool.memoryUse();
    // The table accounts for 40000 bytes, and the entry for id 0 adds 8 + 8, as each later string
    // does.
    EXPECT_EQ(empty, 40000u + 8u + 8u);

    const std::string nearlyLarge(StringStorage::largeStringLength - 1, 'a');
    const std::string large(StringStorage::largeStringLength, 'b');
    const uint32_t first = internString(pool, nearlyLarge);
    const char* firstAddress = pool.getString(first);
    // The first small string pays 16 bytes for its entry plus a whole chunk, however little of the
    // chunk it fills.
    EXPECT_EQ(pool.memoryUse(), empty + 8 + 8 + StringStorage::chunkSize);

    const uint32_t big = internString(pool, large);
    // A string at the limit is charged its own length and opens no chunk.
    EXPECT_EQ(pool.memoryUse(), empty + 2 * 16 + StringStorage::chunkSize + large.size());

    // Nine more strings of 9,999 bytes fill the chunk to 99,990 bytes; the next one opens a chunk.
    std::vector<uint32_t> ids;
    for (char c = 'c'; c < 'c' + 10; ++c)
        ids.push_back(internString(pool, std::string(StringStorage::largeStringLength - 1, c)));
    // The tenth small text starts nine steps after the first, each step being a text plus its
    // terminator. The large string interned in between therefore took no room in the chunk.
    EXPECT_EQ(pool.getString(ids[8]), pool.getString(first) + 9 * StringStorage::largeStringLength);
    EXPECT_NE(pool.getString(ids[9]), pool.getString(ids[8]) + StringStorage::largeStringLength);
    // Twelve strings by now: the first, the large one and these ten.
    EXPECT_EQ(pool.memoryUse(), empty + 12 * 16 + 2 * StringStorage::chunkSize + large.size());

    // Both sides are char pointers, so this compares addresses, while the next check compares
    // text.
    EXPECT_EQ(pool.getString(first), firstAddress);
    EXPECT_EQ(pool.getString(big), large);
    EXPECT_EQ(internString(pool, nearlyLarge), first);
}

TEST(StringPool, GrowingTableKeepsIdsAndAddresses)
{
    StringPool pool;
    // Three times the standard size forces the table to grow beyond it while ids are in use.
    const uint32_t total = 3 * StringPool::standardBucketCount;
    std::vector<const char*> addresses;
    for (uint32_t i = 1; i <= total; ++i) {
        ASSERT_EQ(internString(pool, "name" + std::to_string(i)), i);
        addresses.push_back(pool.getString(i));
    }
    EXPECT_GE(pool.bucketCount(), total);
    for (uint32_t i = 1; i <= total; ++i) {
        ASSERT_EQ(internString(pool, "name" + std::to_string(i)), i);
        // Pointer equality: growth may rebuild the table but must not move stored text, because
        // callers keep these pointers.
        ASSERT_EQ(pool.getString(i), addresses[i - 1]);
    }
    EXPECT_EQ(pool.count(), total + 1);
}

// The small first table counts as the standard one, grows to exactly that size, then doubles.
TEST(StringPool, SmallTableReportsTheStandardTableAndGrowsThroughIt)
{
    StringPool pool;
    const uint64_t empty = pool.memoryUse();
    // Taking off the 16 bytes of entry 0 leaves the table's share alone.
    const uint64_t standardTable = empty - 16;
    uint32_t count = 0;
    while (pool.bucketCount() < StringPool::standardBucketCount) {
        internString(pool, "n" + std::to_string(++count));
        // Only the strings' 16 bytes each and one chunk may show up here; a change in the real
        // table size must not.
        ASSERT_EQ(pool.memoryUse(), empty + 16 * uint64_t(count) + StringStorage::chunkSize);
    }
    EXPECT_EQ(pool.bucketCount(), StringPool::standardBucketCount);
    while (pool.bucketCount() == StringPool::standardBucketCount)
        internString(pool, "n" + std::to_string(++count));
    EXPECT_EQ(pool.bucketCount(), 2 * StringPool::standardBucketCount);
    // Twice the table, 16 bytes for entry 0, 16 for each text, and still a single chunk because
    // the texts are short.
    EXPECT_EQ(pool.memoryUse(), 2 * standardTable + 16 + 16 * uint64_t(count) + StringStorage::chunkSize);
    for (uint32_t i = 1; i <= count; ++i)
        ASSERT_EQ(internString(pool, "n" + std::to_string(i)), i);
}

TEST(StringPool, ClearStartsIdsAgainAtOne)
{
    StringPool pool;
    for (int i = 0; i < 20000; ++i)
        internString(pool, std::to_string(i));
    pool.clear();
    EXPECT_EQ(pool.count(), 1u);
    EXPECT_EQ(pool.bucketCount(), StringPool::initialBucketCount);
    EXPECT_EQ(pool.getString(1), nullptr);
    // Before clear() "0" had id 1 and "5" had id 6; interning them in the opposite order shows
    // that no old id survives.
    EXPECT_EQ(internString(pool, "5"), 1u);
    EXPECT_EQ(internString(pool, "0"), 2u);
}

TEST(StringPool, ReadersSeeStableTextsWhileOneWriterInterns)
{
    StringPool pool;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            // The count is read first, so the id below it must already have readable text. In a
            // pool with no texts yet this gives id 0, whose first character is the terminator,
            // hence the second alternative below.
            const uint32_t last = pool.count() - 1;
            ASSERT_NE(pool.getString(last), nullptr);
            EXPECT_EQ(pool.getString(last)[0] == 'n' || last == 0, true);
        }
    });
    for (int i = 0; i < 200000; ++i)
        internString(pool, "n" + std::to_string(i));
    // The reader loops until this is set, so it must come before the join.
    done = true;
    reader.join();
    EXPECT_STREQ(pool.getString(200000), "n199999");
}

TEST(StringPool, TextsThatShareWordsLengthsOrTagsKeepTheirOwnIds)
{
    // Texts of every length the hash reads differently, each beside neighbours that differ from it in
    // one byte or in length only.
    std::vector<std::string> texts{"", "a", "ab"};
    for (const std::string& stem : {std::string("abcd"), std::string("abcdefg"), std::string("abcdefgh"),
                                    std::string("abcdefghi"), std::string("abcdefghijklmnop"),
                                    std::string("abcdefghijklmnopq"), std::string(40, 'x')}) {
        texts.push_back(stem);
        texts.push_back(stem + "!");
        for (size_t at : {size_t(0), stem.size() / 2, stem.size() - 1}) {
            std::string changed = stem;
            // Flipping bit 0x20 changes the letter's case: "abcd" yields "Abcd", "abCd" and
            // "abcD".
            changed[at] ^= 0x20;
            texts.push_back(changed);
        }
    }
    texts.push_back("abc");
    // Enough texts of one pattern that many share a byte of their hash with others near them in the
    // table, and some find their place full and move on.
    for (int i = 0; i < 110000; ++i)
        texts.push_back("message number " + std::to_string(i) + " from the runtime");

    StringPool pool;
    // Expecting i + 1 requires the texts to be distinct; a repeated one would return its earlier
    // id.
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(internString(pool, texts[i]), i + 1) << texts[i];
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(internString(pool, texts[i]), i + 1) << texts[i];
        ASSERT_EQ(pool.getString(uint32_t(i + 1)), texts[i]);
    }
    EXPECT_EQ(pool.count(), texts.size() + 1);
}
