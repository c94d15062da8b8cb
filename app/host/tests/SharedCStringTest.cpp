// The shared C string: one buffer per thread, and texts over 99,999 bytes refused.
#include "app/host/SharedCString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace pelisca::testing {
namespace {

TEST(SharedCString, EachThreadHasItsOwnBufferAndLongTextsAreRefused)
{
    // The two sizes on either side of the limit: 99,999 bytes still fit, 100,000 do not.
    const std::string longest(99'999, 'a'), tooLong(100'000, 'b');
    const char* first = getCString(longest.data(), longest.size());
    ::testing::internal::CaptureStdout();
    const char* other = nullptr;
    std::string seenByOther;
    std::thread([&] {
        other = getCString(tooLong.data(), tooLong.size());
        // Copied while the thread still runs, since its buffer may not outlive it. Afterwards only
        // the address in `other` is compared, never read.
        seenByOther = other;
    }).join();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "getCString - String Too Long\n");
    EXPECT_EQ(seenByOther, "String Too Long!!");
    EXPECT_NE(first, other);
    EXPECT_EQ(std::strlen(first), longest.size());
    EXPECT_EQ(std::string(first), longest) << "untouched by the other thread";
    // Comes last because it overwrites what `first` points to.
    EXPECT_STREQ(getCString("ab\0cd", 2), "ab");
}

}
}
