// Tests of page prefaulting.
#include "platform/largepages/PagePrefault.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using platform::smallPageBytes;

// Prefaults part of a fresh anonymous mapping, then asks mincore which pages are resident and
// checks that the bytes written earlier survived.
TEST(PagePrefault, BacksThePagesAStretchTouchesAndKeepsContents)
{
    constexpr std::size_t pages = 8;
    auto* region = static_cast<unsigned char*>(
        mmap(nullptr, pages * smallPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    // Pages 0 and 3 are touched beforehand: page 3 lies inside the stretch and must keep its byte,
    // page 0 outside it.
    region[0] = 0x11;
    region[3 * smallPageBytes + 7] = 0x33;

    // From inside page 1 to inside page 5.
    const bool populated = platform::prefaultForWriting(region + smallPageBytes + 100, 4 * smallPageBytes);
    EXPECT_TRUE(platform::prefaultForWriting(region + 6 * smallPageBytes, 0)) << "an empty stretch asks for nothing";

    // Residency is taken before the reads below, since reading an untouched page could fault it
    // in.
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(mincore(region, pages * smallPageBytes, resident.data()), 0);
    // A system that cannot prefault is allowed, so residency is required only after success.
    if (populated)
        for (std::size_t page = 1; page <= 5; ++page)
            EXPECT_TRUE(resident[page] & 1) << "page " << page;
    EXPECT_FALSE(resident[6] & 1) << "a page outside the stretch stays unbacked";
    EXPECT_FALSE(resident[7] & 1);
    EXPECT_EQ(region[0], 0x11);
    EXPECT_EQ(region[3 * smallPageBytes + 7], 0x33);
    EXPECT_EQ(region[2 * smallPageBytes], 0);
    munmap(region, pages * smallPageBytes);
}

}
