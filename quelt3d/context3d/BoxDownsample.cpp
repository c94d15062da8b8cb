// The 2 x 2 box filter over palette, 1-5-5-5 and 32-bit pixels.
#include "quelt3d/context3d/BoxDownsample.h"

#include "quelt3d/context3d/PixelPacking.h"

#include <algorithm>

namespace quelt3d::context3d {

namespace {

// Averages each 2 x 2 block of source pixels into one 32-bit destination pixel. BoxDownsample
// turns the run-time kind into a template argument, so the pixel loop is compiled once per storage
// kind and has no switch inside it. Source pixels are widened to four 32-bit channels first, which
// leaves room for the sum. LevelPixels keeps a tightly packed copy of one level and sends it
// through the same filter.
struct Pixel {
    std::uint32_t c[4];
};

template <int kind>
Pixel readPixel(const BoxSource& source, std::uint32_t x, std::uint32_t y)
{
    // Clamping gives odd sizes four samples too: with width 5, output column 2 reads columns 4 and
    // 5, and 5 becomes 4. An empty source would wrap height - 1, so BoxDownsample returns before
    // getting here.
    const std::uint8_t* row = source.pixels + std::min(y, source.height - 1) * source.pitch;
    x = std::min(x, source.width - 1);
    if constexpr (kind == boxPalette8) {
        const std::uint8_t* entry = source.palette + std::size_t(row[x]) * 4;
        return {{entry[0], entry[1], entry[2], entry[3]}};
    } else if constexpr (kind == boxPacked1555) {
        const std::uint32_t v = Load16(row + std::size_t(x) * 2);
        return {{Expand5(v & 0x1F), Expand5(v >> 5 & 0x1F), Expand5(v >> 10 & 0x1F), 255}};
    } else {
        const std::uint8_t* p = row + std::size_t(x) * 4;
        return {{p[0], p[1], p[2], p[3]}};
    }
}

template <int kind>
void downsample(const BoxSource& source, std::uint8_t* destination, std::size_t pitch, const BoxRectangle& r)
{
    for (std::uint32_t y = r.top; y < r.bottom; ++y) {
        std::uint8_t* out = destination + y * pitch + std::size_t(r.left) * 4;
        const std::uint32_t sy = 2 * y;
        for (std::uint32_t x = r.left; x < r.right; ++x, out += 4) {
            const std::uint32_t sx = 2 * x;
            const Pixel a = readPixel<kind>(source, sx, sy);
            const Pixel b = readPixel<kind>(source, sx + 1, sy);
            const Pixel c = readPixel<kind>(source, sx, sy + 1);
            const Pixel d = readPixel<kind>(source, sx + 1, sy + 1);
            // Four byte channels sum to at most 1020, and the shift rounds down: 1, 2, 2 and 2
            // give 7 >> 2 = 1.
            for (int i = 0; i < 4; ++i)
                out[i] = std::uint8_t((a.c[i] + b.c[i] + c.c[i] + d.c[i]) >> 2);
        }
    }
}

}

void BoxDownsample(const BoxSource& source, int kind, std::uint8_t* destination, std::size_t destinationPitch,
                   const BoxRectangle& rectangle)
{
    if (source.width == 0 || source.height == 0)
        return;
    switch (kind) {
    case boxPalette8:
        if (source.palette)
            downsample<boxPalette8>(source, destination, destinationPitch, rectangle);
        return;
    case boxPacked1555: downsample<boxPacked1555>(source, destination, destinationPitch, rectangle); return;
    case boxPixel32: downsample<boxPixel32>(source, destination, destinationPitch, rectangle); return;
    default: return;
    }
}

LevelPixels::LevelPixels(const std::uint8_t* rows, std::int64_t pitch, std::uint32_t width, std::uint32_t height)
    : pixels_(std::size_t(width) * height * 4), width_(width), height_(height)
{
    const std::size_t rowBytes = std::size_t(width) * 4;
    // The row offset is signed 64-bit, so a negative pitch walks back through memory.
    for (std::uint32_t y = 0; y < height; ++y)
        std::copy_n(rows + y * pitch, rowBytes, pixels_.data() + y * rowBytes);
}

void LevelPixels::halveInto(std::uint8_t* rows, std::int64_t pitch, std::uint32_t width, std::uint32_t height) const
{
    // A default-constructed object is 0 x 0, so this call writes nothing.
    BoxDownsample({pixels_.data(), std::size_t(width_) * 4, width_, height_, nullptr}, boxPixel32, rows,
        std::size_t(pitch), {0, 0, width, height});
}

}
