// quelt3d-texture: decodes ETC1, PVRTC 4-bit, DXT1 or DXT5 data into an 8-bit RGBA PNG, or compresses a PNG to DXT.
#include "platform/d3d9/DxtDecoding.h"
#include "quelt3d/context3d/DxtCompressor.h"
#include "quelt3d/context3d/Etc1Decoder.h"
#include "quelt3d/context3d/Pvrtc4Decoder.h"
#include "tools/texture/PngRgba.h"

#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: quelt3d-texture decode etc1|pvrtc4|dxt1|dxt5 W H IN OUT.png\n"
    "       quelt3d-texture encode dxt1|dxt5 IN.png OUT\n";
// Bounds the memory a request can ask for: 8192 x 8192 pixels at 4 bytes come to 268435456 bytes.
constexpr std::uint32_t kLargestSide = 8192;

enum class Kind { etc1, pvrtc4, dxt1, dxt5 };

// The input of a decode is read as bare image data from its first byte, so the format and both
// sides have to come from the command line.
struct Request {
    Kind kind;
    std::uint32_t width;
    std::uint32_t height;
    std::string in;
    std::string out;
};

std::optional<std::uint32_t> side(const char* text)
{
    char* end = nullptr;
    errno = 0;
    // strtoul alone would skip leading spaces and accept a sign, turning "-1" into a huge number,
    // so the first character must be a digit. A tail as in "64px" leaves end short of the
    // terminator, and overflow shows in errno, which is why it is cleared beforehand.
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || value < 1 || value > kLargestSide)
        return std::nullopt;
    return std::uint32_t(value);
}

std::optional<Kind> kind(std::string_view name)
{
    if (name == "etc1")
        return Kind::etc1;
    if (name == "pvrtc4")
        return Kind::pvrtc4;
    if (name == "dxt1")
        return Kind::dxt1;
    if (name == "dxt5")
        return Kind::dxt5;
    return std::nullopt;
}

// Carries no sides: they are read from the PNG.
struct EncodeRequest {
    quelt3d::context3d::DxtFormat format;
    std::string in;
    std::string out;
};

// Gives nothing for any other command too, so main can try this first and then parse; a malformed
// encode is refused by both and ends in the usage text.
std::optional<EncodeRequest> parseEncode(int argc, char** argv)
{
    if (argc != 5 || std::string_view(argv[1]) != "encode")
        return std::nullopt;
    const std::string_view name = argv[2];
    if (name != "dxt1" && name != "dxt5")
        return std::nullopt;
    return EncodeRequest{name == "dxt1" ? quelt3d::context3d::DxtFormat::dxt1 : quelt3d::context3d::DxtFormat::dxt5,
                         argv[3], argv[4]};
}

std::optional<Request> parse(int argc, char** argv)
{
    if (argc != 7 || std::string_view(argv[1]) != "decode")
        return std::nullopt;
    const std::optional<Kind> format = kind(argv[2]);
    const std::optional<std::uint32_t> width = side(argv[3]);
    const std::optional<std::uint32_t> height = side(argv[4]);
    if (!format || !width || !height)
        return std::nullopt;
    return Request{*format, *width, *height, argv[5], argv[6]};
}

// Bytes of input that the format takes for these sides; main reads exactly this many and refuses a
// shorter file.
std::uint64_t neededBytes(const Request& r)
{
    switch (r.kind) {
    case Kind::etc1: return quelt3d::context3d::Etc1DataSize(r.width, r.height);
    case Kind::pvrtc4: return quelt3d::context3d::Pvrtc4DataSize(r.width, r.height);
    case Kind::dxt1: return d3d9sw::dxtImageBytes(D3DFMT_DXT1, r.width, r.height);
    case Kind::dxt5: return d3d9sw::dxtImageBytes(D3DFMT_DXT5, r.width, r.height);
    }
    // Reached only by a value outside the enum, since each kind returns above.
    return 0;
}

// RGBA rows; the decoders of the replay write blue, green, red, alpha.
std::vector<std::uint8_t> decode(const Request& r, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> pixels(std::size_t(r.width) * r.height * 4);
    // The DXT decoder already writes red first, so these pixels return before the swap below.
    if (r.kind == Kind::dxt1 || r.kind == Kind::dxt5) {
        d3d9sw::decodeDxtImage(r.kind == Kind::dxt1 ? D3DFMT_DXT1 : D3DFMT_DXT5, data.data(), data.size(), r.width,
                               r.height, pixels.data());
        return pixels;
    }
    if (r.kind == Kind::etc1)
        quelt3d::context3d::DecodeEtc1(data.data(), data.size(), pixels.data(), r.width, r.height, false);
    else
        quelt3d::context3d::DecodePvrtc4(data.data(), data.size(), pixels.data(), r.width, r.height, false);
    // Swaps the first and third byte of each pixel, so 10 20 30 255 becomes 30 20 10 255; green
    // and alpha stay.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

// Blue, green, red, alpha rows of a PNG whose sides lie within 1 to 8192; false with a message otherwise.
bool readPng(const std::string& path, std::uint32_t& width, std::uint32_t& height, std::vector<std::uint8_t>& bgra)
{
    // libpng's simplified reader needs the structure zeroed and the version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        std::cerr << "quelt3d-texture: cannot read " << path << ": " << image.message << "\n";
        return false;
    }
    width = image.width;
    height = image.height;
    // Only the header has been read at this point, so an oversized image is refused before memory
    // for its pixels is allocated.
    if (width < 1 || width > kLargestSide || height < 1 || height > kLargestSide) {
        // This path does not reach png_image_finish_read, which would have released the reader's
        // state, so it is released here.
        png_image_free(&image);
        std::cerr << "quelt3d-texture: " << path << " is " << width << " x " << height << ": sides run from 1 to "
                  << kLargestSide << "\n";
        return false;
    }
    // Set between the two calls: PNG_IMAGE_SIZE depends on the format, and libpng converts
    // whatever the PNG holds to these four bytes per pixel.
    image.format = PNG_FORMAT_BGRA;
    bgra.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which the stride of width * 4 in encode relies
    // on.
    if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) {
        std::cerr << "quelt3d-texture: cannot read " << path << ": " << image.message << "\n";
        return false;
    }
    return true;
}

int encode(const EncodeRequest& request)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    if (!readPng(request.in, width, height, pixels))
        return 1;
    std::vector<std::uint8_t> blocks(quelt3d::context3d::DxtImageSize(request.format, width, height));
    quelt3d::context3d::CompressDxtImage(request.format, pixels.data(), std::size_t(width) * 4, width, height,
                                         blocks.data());
    std::ofstream out(request.out, std::ios::binary);
    out.write(reinterpret_cast<const char*>(blocks.data()), std::streamsize(blocks.size()));
    // Closed before the test so that a failure while flushing the last bytes counts too.
    out.close();
    if (!out) {
        std::cerr << "quelt3d-texture: cannot write " << request.out << "\n";
        return 1;
    }
    return 0;
}

}

int main(int argc, char** argv)
{
    if (const std::optional<EncodeRequest> encodeRequest = parseEncode(argc, argv))
        return encode(*encodeRequest);
    const std::optional<Request> request = parse(argc, argv);
    if (!request) {
        std::cerr << kUsage;
        return 2;
    }
    const std::uint64_t needed = neededBytes(*request);
    std::ifstream in(request->in, std::ios::binary);
    if (!in) {
        std::cerr << "quelt3d-texture: cannot read " << request->in << "\n";
        return 1;
    }
    std::vector<std::uint8_t> data(needed);
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(needed));
    // A file longer than needed is accepted and its tail ignored.
    if (std::uint64_t(in.gcount()) < needed) {
        std::cerr << "quelt3d-texture: " << request->in << " is too short: need " << needed << " bytes\n";
        return 1;
    }
    if (!texture::writeRgbaPng(request->out, request->width, request->height, decode(*request, data))) {
        std::cerr << "quelt3d-texture: cannot write " << request->out << "\n";
        return 1;
    }
    return 0;
}
