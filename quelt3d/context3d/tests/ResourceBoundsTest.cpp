// Creation and upload bounds against hostile sizes: negative, huge, short data, wrapping products.
#include "quelt3d/context3d/ResourceBounds.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quelt3d::context3d {
namespace {

// Table-driven checks of the size predicates that guard resource creation and uploads. Each row
// pairs plain 64-bit arguments with the expected answer, and a loop passes them to the predicate,
// so no device is needed. Rows mostly come in pairs on either side of a limit. The largest 64-bit
// value stands in wherever a sum or product computed without care would overflow and then look
// small enough.
constexpr std::int64_t kHuge = INT64_MAX;

TEST(ResourceBounds, TexturesAreCreatableWithinTheLargestSizeInSupportedFormats)
{
    struct Case {
        int kind;
        std::int64_t width, height;
        std::int32_t format;
        bool creatable;
    };
    // The limit passed below is 2048 and is inclusive, so 2048 passes and 2049 fails on either
    // side. Formats 0 and 16 lie just outside the accepted numbers. Kind 7 takes formats 7 and 12
    // but not 6 or 8, and kinds 3 and 4 are refused even with a good size and format.
    const Case cases[] = {
        {1, 2048, 2048, 1, true},  {1, 2049, 16, 1, false},   {1, 0, 16, 1, false},   {1, -16, 16, 1, false},
        {1, 16, kHuge, 1, false},  {1, 100000, 1, 1, false},   {1, 16, 16, 15, true},  {1, 16, 16, 16, false},
        {1, 16, 16, 0, false},     {2, 256, 256, 8, true},     {7, 16, 16, 6, false},  {7, 16, 16, 8, false},
        {7, 16, 16, 7, true},      {7, 16, 16, 12, true},      {3, 16, 16, 1, false},  {4, 16, 16, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextureCreatable(c.kind, c.width, c.height, c.format, 2048), c.creatable)
            << c.kind << " " << c.width << "x" << c.height << " format " << c.format;
}

TEST(ResourceBounds, TextureUploadsFitAnExistingLevelWithEnoughData)
{
    // Nine levels take 256 down to 1, so the last level is 8. There 128 >> 8 is 0, yet a 1 x 1
    // upload must fit, so a side never shrinks below 1.
    const TextureShape texture{256, 128, 9};
    struct Case {
        const char* name;
        TextureUpload upload;
        bool fits;
    };
    // Pitch 0 means tightly packed rows. With a given pitch the last row counts in full: 10 rows
    // at 64 need 640 bytes, although 9 * 64 + 40 = 616 would reach the last pixel. Compressed
    // sizes count blocks, so 5 x 5 in DXT1 is 2 x 2 blocks of 8 bytes, and the DXT5 row ignores
    // its pitch of 1000. In the wrapping row, (2^57 - 1) * 128 would wrap to -128 and pass a plain
    // comparison.
    const Case cases[] = {
        {"whole base level", {0, 0, 256, 128, 1, 0, 256 * 128 * 4}, true},
        {"one byte short", {0, 0, 256, 128, 1, 0, 256 * 128 * 4 - 1}, false},
        {"given pitch", {0, 0, 10, 10, 1, 64, 640}, true},
        {"given pitch short", {0, 0, 10, 10, 1, 64, 639}, false},
        {"pitch narrower than a row", {0, 0, 10, 10, 1, 39, 4000}, false},
        {"last level", {8, 0, 1, 1, 1, 0, 4}, true},
        {"past the last level", {9, 0, 1, 1, 1, 0, 4}, false},
        {"wider than its level", {1, 0, 129, 1, 1, 0, 1 << 20}, false},
        {"negative level", {-1, 0, 1, 1, 1, 0, 4}, false},
        {"side 5", {0, 5, 1, 1, 1, 0, 4}, true},
        {"side 6", {0, 6, 1, 1, 1, 0, 4}, false},
        {"negative side", {0, -1, 1, 1, 1, 0, 4}, false},
        {"zero width", {0, 0, 0, 1, 1, 0, 4}, false},
        {"negative height", {0, 0, 1, -1, 1, 0, 4}, false},
        {"DXT1 rounds to blocks", {0, 0, 5, 5, 6, 0, 4 * 8}, true},
        {"DXT1 short", {0, 0, 5, 5, 6, 0, 4 * 8 - 1}, false},
        {"DXT5 pitch is the block row", {0, 0, 8, 4, 8, 1000, 32}, true},
        {"565", {0, 0, 3, 2, 9, 0, 12}, true},
        {"unknown data format", {0, 0, 1, 1, 16, 0, 4}, false},
        {"negative data size", {0, 0, 1, 1, 1, 0, -4}, false},
        {"a pitch whose product wraps", {0, 0, 256, 128, 1, kHuge / 64, kHuge}, false},
        {"huge sizes", {0, 0, kHuge, kHuge, 4, 0, kHuge}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextureUploadFits(c.upload, texture), c.fits) << c.name;
    EXPECT_FALSE(TextureUploadFits({0, 0, kHuge, 1, 1, 0, kHuge}, {kHuge, kHuge, kHuge}));
    // kHuge >> 62 is 1, so level 62 still holds one pixel. Level 63 is refused although the stated
    // level count would allow it.
    EXPECT_TRUE(TextureUploadFits({62, 0, 1, 1, 1, 0, 4}, {kHuge, kHuge, kHuge}));
    EXPECT_FALSE(TextureUploadFits({63, 0, 1, 1, 1, 0, 4}, {kHuge, kHuge, kHuge}));
}

TEST(ResourceBounds, BufferUploadsStayInsideTheBufferWithEnoughData)
{
    struct VertexCase {
        std::int64_t start, count, bytesPerVertex, dataSize;
        bool fits;
    };
    // The buffer holds 100 vertices of 16 bytes. The vertex size must match exactly, so 12 is
    // refused even with enough data, and a negative data size is refused even when nothing would
    // be copied.
    const VertexCase vertices[] = {
        {0, 100, 16, 1600, true},   {50, 50, 16, 800, true},     {50, 51, 16, 816, false},  {0, 100, 12, 1200, false},
        {0, 100, 16, 1599, false},  {-1, 1, 16, 16, false},      {0, -1, 16, 16, false},    {kHuge, 1, 16, 16, false},
        {1, kHuge, 16, kHuge, false}, {0, 0, 16, -5, false},     {0, 0, 16, 0, true},
    };
    for (const VertexCase& c : vertices)
        EXPECT_EQ(VertexUploadFits(c.start, c.count, c.bytesPerVertex, c.dataSize, 100, 16), c.fits)
            << c.start << " " << c.count << " " << c.bytesPerVertex << " " << c.dataSize;
    // Both vertex sizes are 0 and agree, and the product 0 is within the data, so this needs a
    // check of its own.
    EXPECT_FALSE(VertexUploadFits(0, 1, 0, 16, 1, 0));

    struct IndexCase {
        std::int64_t count, bytesPerIndex, dataSize;
        bool fits;
    };
    // Only widths 2 and 4 count as indices: width 3 is refused although 9 bytes are well within
    // 100.
    const IndexCase indices[] = {
        {3, 2, 6, true}, {3, 2, 5, false}, {3, 4, 12, true}, {3, 4, 11, false}, {-1, 2, 100, false},
        {kHuge, 4, kHuge, false}, {3, 3, 100, false}, {0, 2, -1, false},
    };
    for (const IndexCase& c : indices)
        EXPECT_EQ(IndexUploadFits(c.count, c.bytesPerIndex, c.dataSize), c.fits)
            << c.count << " " << c.bytesPerIndex << " " << c.dataSize;
}

}
}
