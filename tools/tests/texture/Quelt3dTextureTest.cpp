// quelt3d-texture as a program: PNGs of each format as the decoders give them, and its exit statuses.
#include "platform/d3d9/DxtDecoding.h"
#include "quelt3d/context3d/DxtCompressor.h"
#include "quelt3d/context3d/Etc1Decoder.h"
#include "quelt3d/context3d/Pvrtc4Decoder.h"
#include "tools/tests/support/DumpProgram.h"
#include "tools/texture/PngRgba.h"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <random>

namespace {

using telemetry::testing::DumpOutcome;
using telemetry::testing::runProgram;
using telemetry::testing::writeStream;

// Runs the texture program on files in the temporary folder and compares what it writes, byte for
// byte, with what the decoders and the compressor give when called directly on the same data.
// Pixels pass between the two sides as RGBA PNGs, so red and blue are swapped wherever a library
// function works in the other channel order. The remaining tests pin the exit statuses: 0 for
// success, 1 for input or output that fails, 2 for a command line that is refused.
std::vector<std::uint8_t> randomBytes(std::size_t count)
{
    // The fixed seed makes every call give the same sequence, so a shorter result is the beginning
    // of a longer one and a failure can be repeated.
    std::mt19937 random(5);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes)
        byte = std::uint8_t(random());
    return bytes;
}

// Gives the pixels as tightly packed RGBA, whatever layout the PNG has. On failure the result is
// empty and width and height stay as the caller set them.
std::vector<std::uint8_t> readPng(const std::string& path, std::uint32_t& width, std::uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // Set between the two libpng calls: the first fills in the file's own format, and both
    // PNG_IMAGE_SIZE and the conversion on reading follow this field. With four bytes a pixel, 13
    // x 9 makes 468 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    return pixels;
}

// A file that cannot be opened gives an empty result, which no expected block data equals.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Works in place and undoes itself when called twice. The size must be a multiple of four, since
// each step touches the bytes at i and i + 2.
void swapRedAndBlue(std::vector<std::uint8_t>& pixels)
{
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
}

TEST(Quelt3dTexture, DecodesEachFormatIntoAnRgbaPng)
{
    // Neither side is a multiple of four: 4 x 3 blocks cover 16 x 12 pixels, so the last column
    // and the last row of blocks each keep just one line of pixels.
    const std::uint32_t width = 13;
    const std::uint32_t height = 9;
    const std::vector<std::uint8_t> data = randomBytes(4096);  // more than any needs: only the first bytes count
    const std::string in = writeStream("texture.bin", data).string();
    const std::string out = (std::filesystem::temp_directory_path() / "texture.png").string();
    std::vector<std::uint8_t> expected(width * height * 4);
    for (const char* format : {"etc1", "pvrtc4", "dxt1", "dxt5"}) {
        const std::string name = format;
        if (name == "etc1") {
            ASSERT_TRUE(quelt3d::context3d::DecodeEtc1(data.data(), 128, expected.data(), width, height, false));
            // The PNG holds RGBA while this decoder's result has red and blue the other way round;
            // the DXT decoder's result below is compared as it is.
            swapRedAndBlue(expected);
        } else if (name == "pvrtc4") {
            ASSERT_TRUE(quelt3d::context3d::DecodePvrtc4(data.data(), 48, expected.data(), width, height, false));
            swapRedAndBlue(expected);
        } else {
            const D3DFORMAT dxt = name == "dxt1" ? D3DFMT_DXT1 : D3DFMT_DXT5;
            ASSERT_TRUE(d3d9sw::decodeDxtImage(dxt, data.data(), data.size(), width, height, expected.data()));
        }
        const DumpOutcome outcome = runProgram(QUELT3D_TEXTURE, {"decode", format, "13", "9", in, out});
        // Stops the test here because all formats share one output path: after a failed run the
        // PNG of the format before could still be there.
        ASSERT_EQ(outcome.status, 0) << format << ": " << outcome.err;
        std::uint32_t readWidth = 0;
        std::uint32_t readHeight = 0;
        EXPECT_EQ(readPng(out, readWidth, readHeight), expected) << format;
        EXPECT_EQ(readWidth, width);
        EXPECT_EQ(readHeight, height);
    }
}

TEST(Quelt3dTexture, ExitStatusesSayWhatWentWrong)
{
    // One byte short of what dxt5 needs for 8 x 16: 2 x 4 blocks of 16 bytes are 128. For 8 x 8,
    // which needs 64, it is enough, so those runs below fail over their paths and not over the
    // length.
    const std::string in = writeStream("short.bin", randomBytes(127)).string();
    const std::string out = (std::filesystem::temp_directory_path() / "short.png").string();
    // Each row breaks one thing: no arguments, the wrong number of them for encode, an unknown
    // format, a zero, too large or negative side, a number with a letter after it, and no output
    // path.
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"encode", "etc1", "4", "4", in, out},
        {"decode", "etc2", "4", "4", in, out},
        {"decode", "etc1", "0", "4", in, out},
        {"decode", "etc1", "4", "8193", in, out},
        {"decode", "etc1", "-4", "4", in, out},
        {"decode", "etc1", "4x", "4", in, out},
        {"decode", "etc1", "4", "4", in},
    };
    for (const auto& arguments : usage)
        EXPECT_EQ(runProgram(QUELT3D_TEXTURE, arguments).status, 2) << arguments.size();

    const DumpOutcome shortInput = runProgram(QUELT3D_TEXTURE, {"decode", "dxt5", "8", "16", in, out});
    EXPECT_EQ(shortInput.status, 1);
    EXPECT_NE(shortInput.err.find("need 128 bytes"), std::string::npos) << shortInput.err;
    // Has to come before the last run below, which succeeds with the same output path.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(runProgram(QUELT3D_TEXTURE, {"decode", "dxt5", "8", "8", in + ".missing", out}).status, 1);
    EXPECT_EQ(runProgram(QUELT3D_TEXTURE, {"decode", "dxt5", "8", "8", in, "/no/such/folder/x.png"}).status, 1);
    EXPECT_EQ(runProgram(QUELT3D_TEXTURE, {"decode", "pvrtc4", "1", "1", in, out}).status, 0);  // a 2 x 2 grid: 32 bytes
}

TEST(Quelt3dTexture, EncodesAPngIntoBlocksInRowOrder)
{
    // Partial blocks again: 10 x 7 pixels take 3 x 2 blocks, 48 bytes as dxt1 and 96 as dxt5.
    const std::uint32_t width = 10;
    const std::uint32_t height = 7;
    std::vector<std::uint8_t> rgba = randomBytes(width * height * 4);
    const std::string in = (std::filesystem::temp_directory_path() / "encode.png").string();
    const std::string out = (std::filesystem::temp_directory_path() / "encode.bin").string();
    ASSERT_TRUE(texture::writeRgbaPng(in, width, height, rgba));
    // Only after the PNG is written: the file needs RGBA, while the compressor called below takes
    // the swapped order.
    swapRedAndBlue(rgba);
    for (const auto& [name, format] : {std::pair{"dxt1", quelt3d::context3d::DxtFormat::dxt1},
                                       {"dxt5", quelt3d::context3d::DxtFormat::dxt5}}) {
        const DumpOutcome outcome = runProgram(QUELT3D_TEXTURE, {"encode", name, in, out});
        ASSERT_EQ(outcome.status, 0) << name << ": " << outcome.err;
        std::vector<std::uint8_t> expected(quelt3d::context3d::DxtImageSize(format, width, height));
        quelt3d::context3d::CompressDxtImage(format, rgba.data(), width * 4, width, height, expected.data());
        // The whole file is compared, so a header or any byte after the blocks would fail the test
        // too.
        EXPECT_EQ(readFile(out), expected) << name;
    }
}

TEST(Quelt3dTexture, EncodeExitStatuses)
{
    const std::string tmp = std::filesystem::temp_directory_path().string();
    const std::string png = tmp + "/small.png";
    const std::string wide = tmp + "/wide.png";
    const std::string notPng = writeStream("not.png", randomBytes(64)).string();
    ASSERT_TRUE(texture::writeRgbaPng(png, 2, 2, randomBytes(16)));
    // A valid PNG that is one pixel high but too wide to be encoded. Its size comes from the file,
    // so the status is 1, where decode answers 2 to the same number on its command line.
    ASSERT_TRUE(texture::writeRgbaPng(wide, 8193, 1, randomBytes(8193 * 4)));
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // Every failing row but the last that names an output names the same x.bin, so one check at
    // the end covers them. Rows need at least two arguments, as the failure message prints the
    // second.
    const Case cases[] = {
        {{"encode", "dxt5", png, tmp + "/ok.bin"}, 0},
        {{"encode", "etc1", png, tmp + "/x.bin"}, 2},
        {{"encode", "dxt1", png}, 2},
        {{"encode", "dxt1", png, tmp + "/x.bin", "extra"}, 2},
        {{"encode", "dxt1", png + ".missing", tmp + "/x.bin"}, 1},
        {{"encode", "dxt1", notPng, tmp + "/x.bin"}, 1},
        {{"encode", "dxt1", wide, tmp + "/x.bin"}, 1},
        {{"encode", "dxt1", png, "/no/such/folder/x.bin"}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runProgram(QUELT3D_TEXTURE, c.arguments).status, c.status) << c.arguments[1] << " " << c.arguments.size();
    // A 2 x 2 picture still fills one whole dxt5 block of 16 bytes.
    EXPECT_EQ(std::filesystem::file_size(tmp + "/ok.bin"), 16u);
    EXPECT_FALSE(std::filesystem::exists(tmp + "/x.bin"));
}

}
