// Pixel work between images: exact copies, point and bilinear stretches, and fills.
#include "platform/d3d9/ImageCopies.h"

#include "platform/d3d9/ImageMemory.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace d3d9sw {

namespace {

// The source coordinate whose texel lies under destination texel i of n scaled from a span of m.
LONG pointSample(LONG start, LONG m, LONG n, LONG i)
{
    // This is floor((i + 0.5) * m / n) in integers, with the product in 64 bits. Two texels
    // stretched to four give 0, 0, 1, 1; four shrunk to two give 1 and 3. For i below n the result
    // stays inside the span; n must not be 0.
    return start + LONG((std::int64_t(2 * i + 1) * m) / (std::int64_t(2) * n));
}

// The two neighbouring source texels along one axis that a destination texel blends.
struct LinearTap {
    LONG first;
    LONG second;
    float weight;  // of the second
};

LinearTap linearSample(LONG start, LONG m, LONG n, LONG i)
{
    const double centre = start + (i + 0.5) * double(m) / double(n) - 0.5;
    // Clamping keeps both taps inside the span. Two texels stretched to four have centres -0.25,
    // 0.25, 0.75 and 1.25, which become 0, 0.25, 0.75 and 1; at the last one both taps are texel
    // 1.
    const double clamped = std::clamp(centre, double(start), double(start + m - 1));
    const LONG first = LONG(std::floor(clamped));
    return {first, std::min(first + 1, start + m - 1), float(clamped - first)};
}

Float4 mix(const Float4& a, const Float4& b, float t)
{
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t};
}

// Works for uncompressed formats only, as it writes single texels. Both rectangles must lie inside
// their images, because nothing here checks them.
void stretchPoint(const Image& src, const RECT& from, Image& dst, const RECT& to)
{
    const LONG width = to.right - to.left;
    const LONG height = to.bottom - to.top;
    const bool sameFormat = src.format() == dst.format();
    const std::size_t texelBytes = formatInfo(dst.format()).blockBytes;
    for (LONG y = 0; y < height; ++y) {
        const auto sy = std::uint32_t(pointSample(from.top, from.bottom - from.top, height, y));
        for (LONG x = 0; x < width; ++x) {
            const auto sx = std::uint32_t(pointSample(from.left, from.right - from.left, width, x));
            std::uint8_t* out = dst.at(std::uint32_t(to.left + x), std::uint32_t(to.top + y));
            // Equal formats copy the raw bytes, so values do not pass through Float4 and cannot
            // change by rounding.
            if (sameFormat)
                std::memcpy(out, src.at(sx, sy), texelBytes);
            else
                storeTexel(dst.format(), out, src.fetch(sx, sy));
        }
    }
}

void stretchLinear(const Image& src, const RECT& from, Image& dst, const RECT& to)
{
    const LONG width = to.right - to.left;
    const LONG height = to.bottom - to.top;
    // The column taps are the same for every row, so they are worked out once. The width must not
    // be negative, or its conversion to a size would ask for a huge vector.
    std::vector<LinearTap> columns(static_cast<std::size_t>(width));
    for (LONG x = 0; x < width; ++x)
        columns[std::size_t(x)] = linearSample(from.left, from.right - from.left, width, x);
    for (LONG y = 0; y < height; ++y) {
        const LinearTap row = linearSample(from.top, from.bottom - from.top, height, y);
        for (LONG x = 0; x < width; ++x) {
            const LinearTap& column = columns[std::size_t(x)];
            const auto x0 = std::uint32_t(column.first);
            const auto x1 = std::uint32_t(column.second);
            // Blends along x in both source rows, then between the rows along y. The weights apply
            // to the Float4 values, and storeTexel rounds once at the end.
            const Float4 top = mix(src.fetch(x0, std::uint32_t(row.first)), src.fetch(x1, std::uint32_t(row.first)),
                                   column.weight);
            const Float4 bottom = mix(src.fetch(x0, std::uint32_t(row.second)),
                                      src.fetch(x1, std::uint32_t(row.second)), column.weight);
            storeTexel(dst.format(), dst.at(std::uint32_t(to.left + x), std::uint32_t(to.top + y)),
                       mix(top, bottom, row.weight));
        }
    }
}

// Images from this size on are filled past the caches: a clear of a large target would otherwise read every line it
// overwrites, and fill the caches with rows that draws do not reach before they leave.
constexpr std::uint64_t kStreamedFrom = std::uint64_t(4) << 20;

// The rows must end within the image. Only the texels are written; padding past them is left
// alone.
void fillRows(Image& image, const std::uint8_t* texel, std::size_t texelBytes, ImageRows rows)
{
    if (rows.top >= rows.bottom)
        return;
    const std::size_t rowBytes = std::size_t(image.width()) * texelBytes;
    // The size of the whole image decides, not the number of rows asked for. The texel must divide
    // 16 bytes evenly, so that the repeated pattern continues correctly from one 16-byte store to
    // the next.
    if (image.byteSize() >= kStreamedFrom && 16 % texelBytes == 0) {
        std::uint8_t texels[16];
        for (std::size_t at = 0; at < 16; at += texelBytes)
            std::memcpy(texels + at, texel, texelBytes);
        // The pitch is a multiple of 16, so each row starts with the same alignment as the first.
        for (std::uint32_t y = rows.top; y < rows.bottom; ++y)
            streamFill(image.bits() + y * image.pitch(), rowBytes, texels);
        // Streamed stores are weakly ordered; the fence completes them before any later store,
        // such as one that tells another thread the rows are ready.
        _mm_sfence();
        return;
    }
    // Builds the first row texel by texel, then copies it whole to the others. The early return
    // guarantees that this first row exists.
    std::uint8_t* first = image.bits() + rows.top * image.pitch();
    for (std::uint32_t x = 0; x < image.width(); ++x)
        std::memcpy(first + std::size_t(x) * texelBytes, texel, texelBytes);
    for (std::uint32_t y = rows.top + 1; y < rows.bottom; ++y)
        std::memcpy(image.bits() + y * image.pitch(), first, rowBytes);
}

}

// For compressed formats both corners must lie on block boundaries, as Image::at rounds down to a
// block. A 6 x 6 rectangle of DXT1 copies two block rows of 16 bytes each. Source and destination
// bytes must not overlap, because memcpy does not allow it. Like the other functions here, it
// leaves settle(), overwrite() and written() to the caller.
void copyRect(const Image& src, const RECT& from, Image& dst, LONG x, LONG y)
{
    const FormatInfo info = formatInfo(src.format());
    const std::uint64_t rowBytes = blocksAcross(src.format(), std::uint64_t(from.right - from.left)) * info.blockBytes;
    const std::uint64_t rows = blocksDown(src.format(), std::uint64_t(from.bottom - from.top));
    const std::uint8_t* in = src.at(std::uint32_t(from.left), std::uint32_t(from.top));
    std::uint8_t* out = dst.at(std::uint32_t(x), std::uint32_t(y));
    for (std::uint64_t row = 0; row < rows; ++row)
        std::memcpy(out + row * dst.pitch(), in + row * src.pitch(), rowBytes);
}

void stretchRect(const Image& src, const RECT& from, Image& dst, const RECT& to, D3DTEXTUREFILTERTYPE filter)
{
    const bool sameSize = from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top;
    // With equal sizes and formats the filter cannot matter, so the bytes are copied exactly. This
    // is also the one path that handles compressed blocks.
    if (sameSize && src.format() == dst.format())
        copyRect(src, from, dst, to.left, to.top);
    else if (filter == D3DTEXF_LINEAR)
        stretchLinear(src, from, dst, to);
    else
        stretchPoint(src, from, dst, to);
}

// Converts the colour once and repeats the stored bytes. The format must be one storeTexel writes,
// or the texel would stay uninitialised; 16 bytes hold the largest, A32B32G32R32F. 0x80FF0000
// becomes red 1, green 0, blue 0, alpha 128 / 255.
void fillColour(Image& image, D3DCOLOR colour, ImageRows rows)
{
    const Float4 value = {float(colour >> 16 & 0xFF) / 255.0f, float(colour >> 8 & 0xFF) / 255.0f,
                          float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
    std::uint8_t texel[16];
    storeTexel(image.format(), texel, value);
    fillRows(image, texel, formatInfo(image.format()).blockBytes, rows);
}

void fillDepthStencil(Image& image, DWORD flags, float z, DWORD stencil, ImageRows rows)
{
    const std::uint32_t depth = quantiseDepth(z);
    // Each word becomes (old & keep) | set. Clearing only depth to 1 gives keep 0xFF and set
    // 0xFFFFFF00, so the stencil survives.
    std::uint32_t keep = 0xFFFFFFFF;
    std::uint32_t set = 0;
    if (flags & D3DCLEAR_ZBUFFER) {
        keep &= 0xFF;
        set |= depth << 8;
    }
    if (flags & D3DCLEAR_STENCIL) {
        keep &= 0xFFFFFF00;
        // Only the low eight bits of the stencil count; more would spill into the depth.
        set |= stencil & 0xFF;
    }
    // With both parts cleared no old bits matter, so the rows need not be read and can take the
    // faster fill.
    if (keep == 0) {
        std::uint8_t texel[4];
        std::memcpy(texel, &set, 4);
        return fillRows(image, texel, 4, rows);
    }
    const __m128i keepWords = _mm_set1_epi32(std::int32_t(keep));
    const __m128i setWords = _mm_set1_epi32(std::int32_t(set));
    for (std::uint32_t y = rows.top; y < rows.bottom; ++y) {
        std::uint8_t* row = image.bits() + y * image.pitch();
        std::uint32_t x = 0;
        // Four texels at a time, the remainder singly: a width of 10 takes two vector steps and
        // two single texels. The loop never reads or writes past the row's last texel.
        for (; x + 4 <= image.width(); x += 4) {
            __m128i* words = reinterpret_cast<__m128i*>(row + 4 * x);
            _mm_storeu_si128(words, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(words), keepWords), setWords));
        }
        for (; x < image.width(); ++x) {
            std::uint32_t value;
            std::memcpy(&value, row + 4 * x, 4);
            value = (value & keep) | set;
            std::memcpy(row + 4 * x, &value, 4);
        }
    }
}

}
