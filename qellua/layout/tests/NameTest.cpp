// Interned names: one stored copy per text, names from literals, the pool's blocks and interning from threads.
#include "qellua/layout/InternTable.h"
#include "qellua/layout/Name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using morvane::name_t;
using morvane::version_1::InternTable;
using morvane::version_1::StringPool;

// Checks that a text is stored only once by comparing the pointers from c_str(), since equal
// contents would hide a second copy. The name_t tests that intern go through the table shared by
// the whole process. The StringPool and InternTable tests build an object of their own, so their
// exact block counts and fill levels do not depend on which tests ran before.
TEST(Name, EqualTextsShareOneStoredCopy)
{
    char first[] = "ok";
    const std::string second = "ok";
    const name_t a = name_t::intern(first);
    first[0] = 'n'; // the name holds a copy, not the caller's buffer
    EXPECT_EQ(a.c_str(), name_t::intern(second.c_str()).c_str());
    // The view is seven bytes long but holds a zero after "ok". It must give the same pointer as
    // plain "ok", so an interned text ends at its first zero byte.
    EXPECT_EQ(a.c_str(), name_t::intern(std::string_view("ok\0tail", 7)).c_str());
    EXPECT_STREQ(a.c_str(), "ok");
}

TEST(Name, LiteralEqualsItsInternedCopyByContent)
{
    static const char literal[] = "do_ok";
    const name_t fromLiteral(literal);
    const name_t interned = name_t::intern(std::string("do_ok").c_str());
    // A name made from a literal keeps the literal's own address and copies nothing, so the array
    // has to outlive the name. The interned name points into the table, which is why equality has
    // to go by content.
    EXPECT_EQ(fromLiteral.c_str(), literal);
    EXPECT_NE(fromLiteral.c_str(), interned.c_str());
    EXPECT_EQ(fromLiteral, interned);
    EXPECT_NE(fromLiteral, name_t("do_cancel"));
    EXPECT_FALSE(fromLiteral < interned || interned < fromLiteral);
}

TEST(Name, EmptyAndNullTextGiveTheSharedEmptyNameWithoutTheLock)
{
    // The table is held by another thread throughout: an intern that took its lock would not come back.
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        const auto lock = InternTable::Instance().Hold();
        // The promise is set only once the lock is taken, so the interning below cannot start
        // before the table is held.
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    auto empty = std::async(std::launch::async, [] {
        return std::vector<const char*>{name_t::intern("").c_str(), name_t::intern(nullptr).c_str(),
                                        name_t::intern(std::string_view()).c_str()};
    });
    // The outcome is only recorded here and asserted after the join. Leaving the test earlier
    // would destroy a joinable thread, which ends the process.
    const bool returned = empty.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    release.set_value();
    holder.join();
    ASSERT_TRUE(returned);
    for (const char* text : empty.get())
        EXPECT_EQ(text, name_t().c_str());
    EXPECT_TRUE(name_t().empty());
}

TEST(Name, ComparesBytesAsSigned)
{
    EXPECT_LT(morvane::version_1::name_compare("ab", "ac"), 0);
    EXPECT_EQ(morvane::version_1::name_compare("ab", "ab"), 0);
    EXPECT_LT(morvane::version_1::name_compare("ab", "abc"), 0);
    // As a signed byte 0x80 is -128 and 'a' is 97, so it sorts first; unsigned it would be 128 and
    // sort last.
    EXPECT_LT(morvane::version_1::name_compare("\x80", "a"), 0);
    EXPECT_EQ(morvane::version_1::name_compare(std::string_view("\x80"), std::string_view("a")),
              morvane::version_1::name_compare("\x80", "a"));
    // The shorter text ends where the other has 0x90, which is -112 as a signed byte. Both
    // overloads must rank the end of a text against such a byte in the same way.
    EXPECT_EQ(morvane::version_1::name_compare(std::string_view("ab"), std::string_view("ab\x90")),
              morvane::version_1::name_compare("ab", "ab\x90"));
}

TEST(StringPool, LongTextGetsABlockOfItsOwnAndTheNextTextANewBlock)
{
    StringPool pool;
    const std::string small = "abc";
    pool.Store(small.data(), small.size());
    const std::string longText(5000, 'x');
    const char* stored = pool.Store(longText.data(), longText.size());
    ASSERT_EQ(pool.BlockCount(), 2u);
    // 5000 characters and the closing zero: the block is exactly as large as its text and full at
    // once.
    EXPECT_EQ(pool.BlockSize(1), 5001u);
    EXPECT_EQ(pool.CurrentBlock(), 1u);
    EXPECT_EQ(pool.Fill(), 5001u);
    EXPECT_EQ(std::string(stored), longText);

    // The first block still has room, but only the current one is filled.
    pool.Store(small.data(), small.size());
    ASSERT_EQ(pool.BlockCount(), 3u);
    EXPECT_EQ(pool.BlockSize(2), StringPool::kBlockSize);
    EXPECT_EQ(pool.Fill(), 4u);
}

TEST(InternTable, StoresEachTextOnceInItsPool)
{
    InternTable table;
    const char* ok = table.Intern("ok");
    EXPECT_EQ(table.Intern(std::string("ok")), ok);
    EXPECT_NE(table.Intern("okay"), ok);
    EXPECT_EQ(table.Pool().BlockCount(), 1u);
    // "ok" takes three bytes with its zero and "okay" five; the repeated "ok" adds nothing.
    EXPECT_EQ(table.Pool().Fill(), 3u + 5u);
}

TEST(Name, ThreadsInterningTheSameNamesGetTheSamePointers)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 10000;
    std::vector<std::vector<const char*>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &results] {
            // Each thread writes only to its own vector, and the outer one is not resized while
            // they run, so the results need no lock.
            results[t].resize(kNames);
            // Each thread starts elsewhere in the list, so that first interns race.
            for (int i = 0; i < kNames; ++i) {
                // Thread 1 starts at 1237 and thread 7 at 8659. The remainder wraps round, so each
                // thread still covers every index once.
                const int n = (i + t * 1237) % kNames;
                results[t][n] = name_t::intern("threaded name " + std::to_string(n)).c_str();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The vectors hold pointers, so this compares addresses and not texts.
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(results[t], results[0]) << "thread " << t;
    EXPECT_STREQ(results[0][42], "threaded name 42");
}

} // namespace
