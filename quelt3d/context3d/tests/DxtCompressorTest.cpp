// DXT block compression: endpoint order and indices, the alpha block, and image quality as libsquish decodes it.
#include "quelt3d/context3d/DxtCompressor.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace quelt3d::context3d {
namespace {

using Block = std::uint8_t[16][4];

// libsquish's RGBA texels as blue, green, red, alpha.
std::vector<std::uint8_t> squishDecode(const std::vector<std::uint8_t>& blocks, int width, int height, DxtFormat format)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    squish::DecompressImage(pixels.data(), width, height, blocks.data(),
                            format == DxtFormat::dxt1 ? squish::kDxt1 : squish::kDxt5);
    // Exchanges red and blue in each texel so that the result compares byte for byte with the
    // sources used here.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

std::vector<std::uint8_t> compress(DxtFormat format, const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                   std::uint32_t height)
{
    // DxtImageSize provides the buffer size, so a wrong size there would also upset each test that
    // compresses through this helper. Rows are passed without padding.
    std::vector<std::uint8_t> blocks(DxtImageSize(format, width, height));
    CompressDxtImage(format, pixels.data(), std::size_t(width) * 4, width, height, blocks.data());
    return blocks;
}

std::vector<std::uint8_t> decodedBlock(const Block pixels, DxtFormat format)
{
    // The parameter is really a pointer to the first pixel, so the 64 bytes (16 pixels of 4) have
    // to be written out; sizeof would give the pointer's size.
    std::vector<std::uint8_t> source(&pixels[0][0], &pixels[0][0] + 64);
    return squishDecode(compress(format, source, 4, 4), 4, 4, format);
}

TEST(DxtCompressor, SolidBlockHasEqualEndpointsAndZeroIndices)
{
    Block pixels;
    for (auto& pixel : pixels)
        pixel[0] = 40, pixel[1] = 200, pixel[2] = 90, pixel[3] = 255;
    std::uint8_t block[8];
    CompressDxt1Block(pixels, block);
    // Bytes 0 to 3 hold two little-endian 5-6-5 endpoints, and bytes 4 to 7 the sixteen 2-bit
    // indices.
    EXPECT_EQ(block[0] | block[1] << 8, block[2] | block[3] << 8);
    EXPECT_EQ(block[4] | block[5] | block[6] | block[7], 0);
    const std::vector<std::uint8_t> decoded = decodedBlock(pixels, DxtFormat::dxt1);
    // Five bits over 0 to 255 step by about 8.2, so rounding to the nearest value loses about 4;
    // green, with six bits, loses less.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(decoded[c], pixels[0][c], 4) << c;
}

TEST(DxtCompressor, EndpointsAreStoredHighestFirstWithIndicesInverted)
{
    // Blue splits the block, so the first endpoint is pure blue: the smaller 5-6-5 value, stored second.
    Block pixels;
    for (int i = 0; i < 16; ++i) {
        // True exactly when i is a multiple of 3, which gives six blue pixels and ten red ones.
        const bool blue = (i * 7) % 3 == 0;
        pixels[i][0] = blue ? 255 : 0, pixels[i][1] = 0, pixels[i][2] = blue ? 0 : 255, pixels[i][3] = 255;
    }
    std::uint8_t block[8];
    CompressDxt1Block(pixels, block);
    // Pure red is 0xF800 and pure blue 0x001F. In DXT1 a first endpoint above the second selects
    // four opaque colours, while the opposite order selects three colours plus a transparent one.
    // The order is therefore part of the format, and exchanging endpoints requires changing the
    // indices with them.
    EXPECT_EQ(block[0] | block[1] << 8, 0xF800);
    EXPECT_EQ(block[2] | block[3] << 8, 0x001F);
    const std::vector<std::uint8_t> decoded = decodedBlock(pixels, DxtFormat::dxt1);
    // Exact equality is possible because channels of 0 and 255 survive the trip through 5-6-5
    // unchanged.
    EXPECT_EQ(decoded, std::vector<std::uint8_t>(&pixels[0][0], &pixels[0][0] + 64));
}

TEST(DxtCompressor, AlphaBlockPrecedesColourAndSpansItsRange)
{
    Block pixels;
    // Alpha runs 0, 17, 34 up to 255, so the block spans the full range while its colour stays
    // constant.
    for (int i = 0; i < 16; ++i)
        pixels[i][0] = pixels[i][1] = pixels[i][2] = 128, pixels[i][3] = std::uint8_t(i * 17);
    std::uint8_t block[16];
    CompressDxt5Block(pixels, block);
    // The larger alpha comes first, which in DXT5 selects six interpolated values between the
    // endpoints; the other order has four plus fixed 0 and 255.
    EXPECT_EQ(block[0], 255);
    EXPECT_EQ(block[1], 0);
    const std::vector<std::uint8_t> decoded = decodedBlock(pixels, DxtFormat::dxt5);
    // Eight values over 255 lie about 36.4 apart, so the nearest is at most about 18.2 away. The
    // integer division gives 18, and adding 1 allows for rounding.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(decoded[i * 4 + 3], pixels[i][3], 255 / 14 + 1) << i;
    EXPECT_EQ(decoded[3], 0);
    EXPECT_EQ(decoded[15 * 4 + 3], 255);

    // With one alpha throughout, both endpoints equal it and all 48 index bits in bytes 2 to 7 are
    // zero.
    for (auto& pixel : pixels)
        pixel[3] = 77;
    CompressDxt5Block(pixels, block);
    EXPECT_EQ(block[0], 77);
    EXPECT_EQ(block[1], 77);
    EXPECT_EQ(block[2] | block[3] | block[4] | block[5] | block[6] | block[7], 0);
}

// Smooth shading with fine grain, as in a photograph, and hard-edged synthetic content.
std::vector<std::uint8_t> photographic(std::uint32_t width, std::uint32_t height)
{
    // The fixed seed gives the same noise on each run, so the error figures are repeatable with a
    // given standard library.
    std::mt19937 random(3);
    std::normal_distribution<double> grain(0.0, 3.0);
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const double u = x / double(width), v = y / double(height);
            const double shades[4] = {110 + 90 * std::sin(6 * u + 2 * v), 120 + 80 * std::cos(5 * v - 3 * u * v),
                                      128 + 100 * std::sin(4 * u * u + 7 * v), 160 + 90 * std::cos(9 * u)};
            // Clamping comes before the conversion because a double outside 0 to 255 has no
            // defined value as a byte. It is needed: the fourth shade reaches 250 before noise is
            // added.
            for (double shade : shades)
                pixels.push_back(std::uint8_t(std::clamp(shade + grain(random), 0.0, 255.0)));
        }
    return pixels;
}

std::vector<std::uint8_t> synthetic(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // The 8-pixel squares line up with the 4 x 4 blocks, so their edges fall between
            // blocks. The slanted stripes cut through blocks and are the harder part. Alpha
            // follows the squares.
            const bool checker = (x / 8 + y / 8) % 2 == 0;
            const bool stripe = (x + 2 * y) % 11 < 3;
            pixels.insert(pixels.end(), {std::uint8_t(checker ? 230 : 20), std::uint8_t(x * 255 / width),
                                         std::uint8_t(stripe ? 255 : y * 255 / height),
                                         std::uint8_t(checker ? 255 : 0)});
        }
    return pixels;
}

// Root mean square error per channel over the image.
double rmsError(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, bool withAlpha)
{
    // Both images must have the same size and not be empty: b is indexed by a's length, and a
    // count of 0 would give not-a-number.
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3 && !withAlpha)
            continue;
        const double d = double(a[i]) - b[i];
        sum += d * d;
        ++count;
    }
    return std::sqrt(sum / count);
}

TEST(DxtCompressor, ImagesDecodeCloseToTheSourceAndToLibsquishRangeFit)
{
    // Our error may exceed libsquish's own range-fit compressor's by at most a quarter, and stays under
    // an absolute bound per source.
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>(std::uint32_t, std::uint32_t)> source;
        DxtFormat format;
        double bound;
    };
    const Case cases[] = {
        {"photographic dxt1", photographic, DxtFormat::dxt1, 7.0},
        {"photographic dxt5", photographic, DxtFormat::dxt5, 7.0},
        {"synthetic dxt1", synthetic, DxtFormat::dxt1, 6.0},
        {"synthetic dxt5", synthetic, DxtFormat::dxt5, 6.0},
    };
    // Rounded up, this makes 18 x 12 blocks: the last column of blocks has 2 real pixels across,
    // the last row only 1 down.
    const std::uint32_t width = 70, height = 45;  // partial blocks on both edges
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> source = c.source(width, height);
        const bool alpha = c.format == DxtFormat::dxt5;
        // DXT1 is judged without alpha, since its source alpha is not meant to survive; DXT5
        // counts all four channels.
        const double ours = rmsError(squishDecode(compress(c.format, source, width, height), width, height, c.format),
                                     source, alpha);

        // libsquish reads red first, so it gets a copy with red and blue exchanged.
        std::vector<std::uint8_t> rgba = source;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            std::swap(rgba[i], rgba[i + 2]);
            rgba[i + 3] = alpha ? rgba[i + 3] : 255;  // else libsquish makes punch-through texels
        }
        const int flags = (alpha ? squish::kDxt5 : squish::kDxt1) | squish::kColourRangeFit;
        std::vector<std::uint8_t> reference(squish::GetStorageRequirements(int(width), int(height), flags));
        squish::CompressImage(rgba.data(), int(width), int(height), reference.data(), flags);
        // Both results pass through the same decoder and the same error measure, so the difference
        // comes from the compressors alone.
        const double theirs = rmsError(squishDecode(reference, width, height, c.format), source, alpha);

        EXPECT_LT(ours, c.bound) << c.name;
        // The constant 0.5 keeps the limit workable when the reference error is near zero. A
        // reference of 4.0 allows up to 5.5.
        EXPECT_LT(ours, theirs * 1.25 + 0.5) << c.name << ": ours " << ours << ", libsquish " << theirs;
        std::cout << c.name << ": rms " << ours << " (libsquish range fit " << theirs << ")\n";
    }
}

TEST(DxtCompressor, PartialBlocksRepeatTheLastColumnAndRow)
{
    // A 5 x 5 image of 4 blocks: the block at the corner sees only the corner pixel.
    std::vector<std::uint8_t> pixels(5 * 5 * 4, 0);
    // Pixel (4, 4) is the last of the image; setting bytes 2 and 3 makes it opaque red, while all
    // others stay zero.
    pixels[(4 * 5 + 4) * 4 + 2] = 255;
    pixels[(4 * 5 + 4) * 4 + 3] = 255;
    const std::vector<std::uint8_t> blocks = compress(DxtFormat::dxt1, pixels, 5, 5);
    ASSERT_EQ(blocks.size(), 4u * 8);
    // Four blocks of 8 bytes in row order put the bottom right one at byte 24. Repetition makes it
    // solid red, so both endpoints are 0xF800 and the indices zero; padding with black instead
    // would show up here.
    const std::vector<std::uint8_t> corner(blocks.begin() + 24, blocks.end());
    EXPECT_EQ(corner, (std::vector<std::uint8_t>{0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}));
    // 8192 / 4 gives 2048 blocks a side at 16 bytes each.
    EXPECT_EQ(DxtImageSize(DxtFormat::dxt5, 8192, 8192), 2048ull * 2048 * 16);
    // The largest side rounds up to 0x40000000 blocks. Adding 3 in 32 bits would wrap to 2 before
    // the division, so the sum needs 64 bits; the total of 2 to the power 63 still fits an
    // unsigned 64-bit value.
    EXPECT_EQ(DxtImageSize(DxtFormat::dxt1, 0xFFFFFFFF, 0xFFFFFFFF), 0x40000000ull * 0x40000000ull * 8);
}

}
}
