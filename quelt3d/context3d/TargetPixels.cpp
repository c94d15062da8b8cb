// Render-target pixels converted to 8-bit canvas pixels.
#include "quelt3d/context3d/TargetPixels.h"

#include "platform/d3d9/Formats.h"
#include "platform/d3d9/pipeline/DrawThreads.h"
#include "quelt3d/context3d/IDirect3DDevice9Wrapper.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace quelt3d::Context3D {

namespace {

// Turns render-target rows into 8-bit blue, green, red, alpha and lays them onto a canvas.
// CopyTargetToCanvas converts the overlapping rows in bands through ConvertTargetRowOpaque, then
// fills or makes opaque the pixels the target does not cover. Float formats go channel by channel
// through layoutOf, channelOf and toByte, while 8-bit targets are copied as whole pixels. Forcing
// alpha to 255 is a separate step that also works in place.
std::uint8_t toByte(float value)
{
    // Negating the test sends NaN to 0 along with zero and negative values.
    if (!(value > 0.0f))
        return 0;
    // Values from 1 up are cut off before the cast, which could not hold them. Adding 0.5 rounds
    // to nearest: 0.5 gives 127.5 + 0.5, so 128.
    return value >= 1.0f ? 255 : std::uint8_t(value * 255.0f + 0.5f);
}

struct Layout {
    int channels;    // red first
    bool half;       // 16-bit floats, else 32-bit
};

bool layoutOf(D3DFORMAT format, Layout& layout)
{
    switch (format) {
    case D3DFMT_R32F: layout = {1, false}; return true;
    case D3DFMT_G32R32F: layout = {2, false}; return true;
    case D3DFMT_A32B32G32R32F: layout = {4, false}; return true;
    case D3DFMT_G16R16F: layout = {2, true}; return true;
    case D3DFMT_A16B16G16R16F: layout = {4, true}; return true;
    default: return false;
    }
}

constexpr std::uint32_t kOpaque = 0xff000000u;

// Copies `count` pixels of 4 bytes with every alpha byte set, four at a time.
void copyOpaque(const std::uint8_t* source, std::uint32_t count, std::uint8_t* destination)
{
    const __m128i alphas = _mm_set1_epi32(std::int32_t(kOpaque));
    std::uint32_t x = 0;
    // Ten pixels take two rounds here and leave two for the loop below. Unaligned loads and stores
    // let rows start at any address, and each group is loaded before it is stored, so source and
    // destination may be the same row.
    for (; x + 4 <= count; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + std::size_t(x) * 4),
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + std::size_t(x) * 4)), alphas));
    for (; x < count; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, source + std::size_t(x) * 4, 4);
        pixel |= kOpaque;
        std::memcpy(destination + std::size_t(x) * 4, &pixel, 4);
    }
}

float channelOf(const std::uint8_t* pixel, const Layout& layout, int channel)
{
    // An R32F pixel therefore gives blue, green and alpha 0, with only red read from memory.
    if (channel >= layout.channels)
        return 0.0f;
    if (layout.half) {
        std::uint16_t half;
        std::memcpy(&half, pixel + channel * 2, 2);
        return d3d9sw::halfToFloat(half);
    }
    float value;
    std::memcpy(&value, pixel + channel * 4, 4);
    return value;
}

}

void ConvertTargetRow(D3DFORMAT format, const std::uint8_t* source, std::uint32_t count, std::uint8_t* destination)
{
    // This format already lies in memory as blue, green, red, alpha, so its bytes, alpha included,
    // are taken as they are.
    if (format == D3DFMT_A8R8G8B8) {
        std::memcpy(destination, source, std::size_t(count) * 4);
        return;
    }
    Layout layout{};
    if (!layoutOf(format, layout))
        return;
    const std::size_t bytesPerPixel = std::size_t(layout.channels) * (layout.half ? 2 : 4);
    for (std::uint32_t x = 0; x < count; ++x, source += bytesPerPixel, destination += 4) {
        // The source has red first and the canvas blue first, hence channels 2, 1, 0, then 3.
        destination[0] = toByte(channelOf(source, layout, 2));
        destination[1] = toByte(channelOf(source, layout, 1));
        destination[2] = toByte(channelOf(source, layout, 0));
        destination[3] = toByte(channelOf(source, layout, 3));
    }
}

void ConvertTargetRowOpaque(D3DFORMAT format, const std::uint8_t* source, std::uint32_t count,
    std::uint8_t* destination)
{
    Layout layout{};
    if (format == D3DFMT_A8R8G8B8) {
        copyOpaque(source, count, destination);
    } else if (layoutOf(format, layout)) {
        ConvertTargetRow(format, source, count, destination);
        // The converted alpha, which is the target's own or 0 where it has none, is overwritten in
        // place.
        copyOpaque(destination, count, destination);
    } else {
        FillOpaqueBlack(destination, count);
    }
}

void FillOpaqueBlack(std::uint8_t* pixels, std::uint32_t count)
{
    for (std::uint32_t x = 0; x < count; ++x)
        std::memcpy(pixels + std::size_t(x) * 4, &kOpaque, 4);
}

void MakeOpaque(std::uint8_t* pixels, std::uint32_t count) { copyOpaque(pixels, count, pixels); }

void CopyTargetToCanvas(D3DFORMAT format, const std::uint8_t* bits, std::int64_t pitch, std::uint32_t width,
    std::uint32_t height, const CanvasPixels& canvas)
{
    const auto row = [&](std::uint32_t y) { return canvas.pixels + std::int64_t(y) * canvas.bytesPerRow; };
    // Without `bits` both counts are 0, so no source row is touched and the last loop covers the
    // whole canvas. The casts need a canvas size that is not negative; copyOpaquePixels checks
    // this before calling.
    const std::uint32_t rows = bits ? std::min(height, std::uint32_t(canvas.height)) : 0;
    const std::uint32_t columns = bits ? std::min(width, std::uint32_t(canvas.width)) : 0;
    // Each band writes only its own canvas rows, so no band depends on another's result.
    d3d9sw::forRowBands(rows, [&](std::uint32_t top, std::uint32_t bottom) {
        for (std::uint32_t y = top; y < bottom; ++y)
            ConvertTargetRowOpaque(format, bits + y * pitch, columns, row(y));
    });
    const auto outside = canvas.stale ? FillOpaqueBlack : MakeOpaque;
    for (std::uint32_t y = 0; y < std::uint32_t(canvas.height); ++y) {
        // For an 80 x 40 target on a 100 x 50 canvas, rows 0 to 39 start at pixel 80 with 20 left,
        // and rows 40 to 49 start at 0 with all 100.
        const std::uint32_t first = y < rows ? columns : 0;
        outside(row(y) + std::size_t(first) * 4, std::uint32_t(canvas.width) - first);
    }
}

}
