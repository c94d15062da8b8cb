// The conversions between upload and device formats: 5-6-5, 4-4-4-4 and 32-bit BGRA, BGRA to DXT.
#include "quelt3d/context3d/TextureConversion.h"

#include "quelt3d/context3d/DxtCompressor.h"
#include "quelt3d/context3d/PixelPacking.h"
#include "quelt3d/context3d/TextureFormats.h"

namespace quelt3d::context3d {

namespace {

// Converts uploaded pixels to the layout a device texture stores, either pixel by pixel or by
// compressing them to DXT. ConvertTextureData reduces both format codes to their base formats,
// looks for a match in kPixelConversions and turns to compression only when there is none.
// TextureConversionApplies makes the same two lookups without any data, so both functions accept
// the same format pairs. holdsRows checks the source's length and stride before a pixel is read.
constexpr std::int32_t kBgra32 = 1;
constexpr std::int32_t kDxt1 = 6;
constexpr std::int32_t kDxt5 = 8;
constexpr std::int32_t kBgr565 = 9;
constexpr std::int32_t kBgra4444 = 10;

using ConvertPixel = void (*)(const std::uint8_t* in, std::uint8_t* out);

void from565(const std::uint8_t* in, std::uint8_t* out)
{
    const std::uint32_t v = Load16(in);
    out[0] = Expand5(v & 0x1F);
    out[1] = Expand6(v >> 5 & 0x3F);
    out[2] = Expand5(v >> 11);
    // 5-6-5 stores no alpha, so the pixel becomes opaque.
    out[3] = 255;
}

void from4444(const std::uint8_t* in, std::uint8_t* out)
{
    const std::uint32_t v = Load16(in);
    // The four-bit fields stand in the same order as the output bytes, lowest first: 0xF00A gives
    // blue from A, green and red from 0 and alpha from F.
    for (int c = 0; c < 4; ++c)
        out[c] = Expand4(v >> (4 * c) & 0xF);
}

void to565(const std::uint8_t* in, std::uint8_t* out)
{
    // Low bits are dropped, not rounded: blue 255, green 128, red 7 become 31, 32 and 0, packed as
    // 0x041F.
    Store16(out, std::uint32_t(in[2] >> 3) << 11 | std::uint32_t(in[1] >> 2) << 5 | std::uint32_t(in[0] >> 3));
}

void to4444(const std::uint8_t* in, std::uint8_t* out)
{
    // Keeps the upper four bits of each channel: alpha 255, red 128, green 64, blue 15 pack to
    // 0xF840.
    Store16(out, std::uint32_t(in[3] >> 4) << 12 | std::uint32_t(in[2] >> 4) << 8 | std::uint32_t(in[1] >> 4) << 4 |
                     std::uint32_t(in[0] >> 4));
}

// The byte counts must agree with what `convert` reads and writes for a pixel, because the length
// check, the output size and the stepping along a row all use them.
struct PixelConversion {
    std::int32_t upload;
    std::int32_t device;
    std::uint32_t bytesIn;
    std::uint32_t bytesOut;
    ConvertPixel convert;
};

constexpr PixelConversion kPixelConversions[] = {
    {kBgr565, kBgra32, 2, 4, from565},
    {kBgra4444, kBgra32, 2, 4, from4444},
    {kBgra32, kBgr565, 4, 2, to565},
    {kBgra32, kBgra4444, 4, 2, to4444},
};

// An unknown code gives 0, which matches none of the constants above, so both lookups then find
// nothing.
std::int32_t baseFormat(std::int32_t format)
{
    const Context3D::TextureFormatInfo* info = Context3D::textureFormatInfo(format);
    return info ? info->baseFormat : 0;
}

const PixelConversion* pixelConversion(std::int32_t upload, std::int32_t device)
{
    for (const PixelConversion& conversion : kPixelConversions)
        if (conversion.upload == upload && conversion.device == device)
            return &conversion;
    return nullptr;
}

std::optional<DxtFormat> compression(std::int32_t upload, std::int32_t device)
{
    // Only 32-bit pixels are compressed; a 16-bit upload has no route to a DXT texture.
    if (upload != kBgra32)
        return std::nullopt;
    if (device == kDxt1)
        return DxtFormat::dxt1;
    if (device == kDxt5)
        return DxtFormat::dxt5;
    return std::nullopt;
}

// Whether `length` bytes hold `height` rows of `rowBytes` at `stride`.
bool holdsRows(std::size_t length, std::size_t stride, std::uint64_t rowBytes, std::uint32_t height)
{
    // Must come first: it keeps `height - 1` from wrapping and, with the stride test below, the
    // division from meeting a zero stride.
    if (height == 0 || rowBytes == 0)
        return true;
    if (stride < rowBytes)
        return false;
    // The last row needs only its own bytes, not a full stride: 3 rows of 12 bytes at stride 16
    // need 2 * 16 + 12 = 44 bytes.
    const std::uint64_t last = std::uint64_t(stride) * (height - 1);
    // Dividing back detects an overflowed product, and `last <= length` has to be tested before
    // the subtraction, which would otherwise wrap.
    return last / stride == height - 1 && last <= length && rowBytes <= length - last;
}

ConvertedTexture convertPixels(const PixelConversion& conversion, const std::uint8_t* source, std::size_t stride,
                               std::uint32_t width, std::uint32_t height)
{
    ConvertedTexture out;
    // Output rows are packed, whatever stride the source has.
    out.pitch = std::size_t(width) * conversion.bytesOut;
    out.data.resize(out.pitch * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = source + y * stride;
        std::uint8_t* row = out.data.data() + y * out.pitch;
        for (std::uint32_t x = 0; x < width; ++x)
            conversion.convert(in + std::size_t(x) * conversion.bytesIn, row + std::size_t(x) * conversion.bytesOut);
    }
    return out;
}

}

bool TextureConversionApplies(std::int32_t uploadFormat, std::int32_t deviceFormat)
{
    const std::int32_t upload = baseFormat(uploadFormat);
    const std::int32_t device = baseFormat(deviceFormat);
    return pixelConversion(upload, device) || compression(upload, device);
}

std::optional<ConvertedTexture> ConvertTextureData(const std::uint8_t* source, std::size_t sourceLength,
                                                   std::int32_t sourceFormat, std::size_t sourceStride,
                                                   std::uint32_t width, std::uint32_t height,
                                                   std::int32_t deviceFormat)
{
    const std::int32_t upload = baseFormat(sourceFormat);
    const std::int32_t device = baseFormat(deviceFormat);
    if (const PixelConversion* conversion = pixelConversion(upload, device)) {
        if (!holdsRows(sourceLength, sourceStride, std::uint64_t(width) * conversion->bytesIn, height))
            return std::nullopt;
        return convertPixels(*conversion, source, sourceStride, width, height);
    }
    const std::optional<DxtFormat> dxt = compression(upload, device);
    // DXT sources are always 32-bit here, hence 4 bytes a pixel.
    if (!dxt || !holdsRows(sourceLength, sourceStride, std::uint64_t(width) * 4, height))
        return std::nullopt;
    ConvertedTexture out;
    // The pitch spans a row of 4 x 4 blocks, rounded up: a width of 10 gives (10 + 3) / 4 = 3
    // blocks.
    out.pitch = std::size_t((std::uint64_t(width) + 3) / 4 * DxtBlockBytes(*dxt));
    out.data.resize(DxtImageSize(*dxt, width, height));
    CompressDxtImage(*dxt, source, sourceStride, width, height, out.data.data());
    return out;
}

}
