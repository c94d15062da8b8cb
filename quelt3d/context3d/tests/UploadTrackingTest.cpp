// Upload bookkeeping: mip-level masks of textures and cube faces, streaming levels, and index ranges.
#include "quelt3d/context3d/IndexRange.h"
#include "quelt3d/context3d/UploadLevels.h"

#include <gtest/gtest.h>

#include <vector>

namespace quelt3d::context3d {
namespace {

TEST(UploadLevels, LevelCountsAndMasksFollowTheLargerSide)
{
    struct Case {
        std::uint32_t width, height, depth, levels;
    };
    // The count is the bit length of the largest of the three sides: 256 needs 9 bits, 3 needs 2,
    // and a depth of 16 gives 5 although width and height are 4. A size of zero has no levels.
    const Case cases[] = {{256, 128, 0, 9}, {1, 1, 0, 1}, {0, 0, 0, 0}, {3, 1, 0, 2}, {1, 8192, 0, 14},
                          {4, 4, 16, 5},    {0xFFFFFFFF, 1, 0, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(MipLevelCount(c.width, c.height, c.depth), c.levels) << c.width << "x" << c.height;

    UploadLevels levels(256, 128, 1, 0);
    // A set bit marks a level still to be uploaded, so nine levels start as bits 0 to 8, 0x1FF,
    // and each upload clears one.
    EXPECT_EQ(levels.mask(), 0x1FFu);
    for (std::uint32_t level = 0; level < 9; ++level)
        EXPECT_TRUE(levels.markUploaded(level));
    EXPECT_EQ(levels.mask(), 0u);
    // Levels 0 to 8 and face 0 exist here. A level or face beyond them is refused, including a
    // level far larger than the mask's 32 bits.
    EXPECT_FALSE(levels.markUploaded(9));
    EXPECT_FALSE(levels.markUploaded(0, 1));
    EXPECT_FALSE(levels.markUploaded(0xFFFFFFFF));
    // With 32 levels the mask fills the whole word; a shift of a 32-bit 1 by the level count would
    // be undefined here.
    EXPECT_EQ(UploadLevels(0xFFFFFFFF, 1, 1, 0).mask(), 0xFFFFFFFFu);
}

TEST(UploadLevels, CubeFacesCombineIntoOneMask)
{
    UploadLevels cube(16, 16, 6, 0);
    EXPECT_EQ(cube.faces(), 6u);
    // A 16 x 16 face has five levels. With faces 0 to 4 cleared, face 5 alone keeps the combined
    // mask at 0x1F, since a level counts as missing while one face lacks it.
    for (std::uint32_t face = 0; face < 5; ++face)
        cube.clearAll(face);
    EXPECT_EQ(cube.mask(), 0x1Fu);
    EXPECT_FALSE(cube.isComplete(false));
    EXPECT_TRUE(cube.markUploaded(0, 5));
    EXPECT_EQ(cube.mask(), 0x1Eu);
    EXPECT_EQ(cube.faceMask(5), 0x1Eu);
    // Without mipmaps level 0 on all faces is enough; with them the bits left in 0x1E still count.
    EXPECT_TRUE(cube.isComplete(false));
    EXPECT_FALSE(cube.isComplete(true));
    EXPECT_FALSE(cube.markUploaded(0, 6));
    cube.clearAll(6);  // no such face
    EXPECT_EQ(cube.mask(), 0x1Eu);
    cube.clearAll();
    EXPECT_TRUE(cube.isComplete(true));
    EXPECT_EQ(cube.lowestMissingLevel(), 0);
}

TEST(UploadLevels, StreamingLevelsDecideCompletenessAndTheLowestMissingLevel)
{
    // A 256 x 128 texture (9 levels) after uploading the given levels.
    struct Case {
        std::uint32_t streaming;
        std::vector<std::uint32_t> uploaded;
        std::int32_t lowestMissing;
        bool completeMipmapped, completeBase;
    };
    // The expected level is the one from which everything up to level 8 is present: 2 while levels
    // 0 and 1 are absent, 9 when nothing is uploaded. It is -1 when a level at or above the
    // streaming count is absent. A streaming count of 40 acts like 9, the number of levels.
    const Case cases[] = {
        {2, {2, 3, 4, 5, 6, 7, 8}, 2, true, false},
        {2, {2, 3, 4, 6, 7, 8}, -1, false, false},  // level 5 missing
        {2, {1, 2, 3, 4, 5, 6, 7, 8}, 1, true, false},
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, true, true},
        {0, {0}, -1, false, true},
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, true, true},
        {9, {}, 9, true, false},  // every level may stream
        {40, {}, 9, true, false},
    };
    for (const Case& c : cases) {
        UploadLevels levels(256, 128, 1, c.streaming);
        for (std::uint32_t level : c.uploaded)
            levels.markUploaded(level);
        EXPECT_EQ(levels.lowestMissingLevel(), c.lowestMissing) << c.streaming << ", " << c.uploaded.size() << " uploaded";
        EXPECT_EQ(levels.isComplete(true), c.completeMipmapped) << c.streaming << ", " << c.uploaded.size();
        EXPECT_EQ(levels.isComplete(false), c.completeBase) << c.streaming << ", " << c.uploaded.size();
    }
}

TEST(IndexRange, FullUploadsResetThePartialOnesWiden)
{
    IndexRange range;
    EXPECT_TRUE(range.empty());
    std::vector<std::uint16_t> storage(3, 0xEEEE);
    const std::uint16_t first[] = {5, 2, 9};
    ASSERT_TRUE(TrackIndexRange16(range, 3, first, storage.data(), 0, 3));
    EXPECT_EQ(range.smallest, 2u);
    EXPECT_EQ(range.largest, 9u);
    EXPECT_EQ(storage, (std::vector<std::uint16_t>{5, 2, 9}));

    struct Step {
        std::vector<std::uint16_t> values;
        std::int64_t start, count;
        bool fits;
        std::uint32_t smallest, largest;
    };
    // The steps share one range and one storage, so their order matters. A partial upload never
    // narrows the range: the first step overwrites the 2 in slot 1, yet the smallest stays 2,
    // because the remaining indices are not scanned again.
    const Step steps[] = {
        {{4}, 1, 1, true, 2, 9},            // within the range
        {{40, 1}, 1, 2, true, 1, 40},       // widens both ends
        {{3, 3, 3}, 0, 3, true, 3, 3},      // a full upload starts again
        {{7, 7}, 2, 2, false, 3, 3},        // past the end
        {{7}, -1, 1, false, 3, 3},
        {{7}, 0, -1, false, 3, 3},
        {{}, 3, 0, true, 3, 3},             // an empty upload at the end
        {{65535}, 0, 1, true, 3, 65535},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(TrackIndexRange16(range, 3, s.values.data(), storage.data(), s.start, s.count), s.fits) << s.start;
        EXPECT_EQ(range.smallest, s.smallest) << s.start << " " << s.count;
        EXPECT_EQ(range.largest, s.largest) << s.start << " " << s.count;
    }
    // Neither 7 is here, so the refused steps wrote nothing; the last step changed slot 0 alone.
    EXPECT_EQ(storage, (std::vector<std::uint16_t>{65535, 3, 3}));
}

TEST(IndexRange, ThirtyTwoBitIndicesStayWhole)
{
    IndexRange range;
    std::vector<std::uint32_t> storage(4);
    // Cut to 16 bits, 70000 would become 4464 and 65536 would become 0, which would spoil both the
    // range and the stored copy.
    const std::uint32_t values[] = {70000, 3, 0xFFFFFFFF, 65536};
    ASSERT_TRUE(TrackIndexRange32(range, 4, values, storage.data(), 0, 4));
    EXPECT_EQ(range.smallest, 3u);
    EXPECT_EQ(range.largest, 0xFFFFFFFFu);
    EXPECT_EQ(storage, (std::vector<std::uint32_t>{70000, 3, 0xFFFFFFFF, 65536}));
    IndexRange untouched;
    // Start plus count exceeds the signed 64-bit range, so the bounds check must refuse this
    // without relying on a wrapped sum.
    EXPECT_FALSE(TrackIndexRange32(untouched, 4, values, nullptr, 0x7FFFFFFFFFFFFFFF, 4));
    EXPECT_TRUE(untouched.empty());
    // Null storage still tracks the range, and a partial upload into an empty range sets it: the
    // one value read is 3.
    EXPECT_TRUE(TrackIndexRange32(untouched, 4, values + 1, nullptr, 1, 1));
    EXPECT_EQ(untouched.smallest, 3u);
}

}
}
