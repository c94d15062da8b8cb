// An A8R8G8B8 level's texels paired for the bilinear filter: each texel beside the one below it, rows and columns
// wrapped, so that a footprint is one 16-byte read.
#include "platform/d3d9/pipeline/PairedRows.h"

#include "platform/d3d9/Image.h"

#include <emmintrin.h>

#include <cstring>
#include <new>

namespace d3d9sw {

namespace {

// Past this the pairs would cost more memory than a faster filter is worth (a 2048x2048 level's take 34 MB).
constexpr std::uint64_t kMostPairedBytes = std::uint64_t(64) << 20;

bool powerOfTwo(std::uint32_t side)
{
    return side != 0 && (side & (side - 1)) == 0;
}

// Row `top`'s texels each beside row `bottom`'s, `width` of them, then column 0's pair again.
void pairRow(const std::uint8_t* top, const std::uint8_t* bottom, std::uint32_t width, std::uint8_t* out)
{
    std::uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * x));
        const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * x), _mm_unpacklo_epi32(upper, lower));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * x + 16), _mm_unpackhi_epi32(upper, lower));
    }
    for (; x <= width; ++x) {
        const std::uint32_t column = x == width ? 0 : x;
        std::memcpy(out + 8 * x, top + 4 * column, 4);
        std::memcpy(out + 8 * x + 4, bottom + 4 * column, 4);
    }
}

}

void PairedRows::make(const Image& image, std::uint64_t writes)
{
    const std::uint32_t width = image.width(), height = image.height();
    const std::uint64_t stride = (std::uint64_t(width) + 1) * 8;
    const std::uint64_t bytes = stride * height;
    if (image.format() != D3DFMT_A8R8G8B8 || !powerOfTwo(width) || !powerOfTwo(height) || bytes > kMostPairedBytes) {
        bits_.reset();
        return;
    }
    if (!bits_ || bytes_ != bytes) {
        bits_.reset(new (std::nothrow) std::uint8_t[bytes]);
        if (!bits_)
            return;
        bytes_ = bytes;
    }
    writes_ = writes;
    for (std::uint32_t y = 0; y < height; ++y)
        pairRow(image.bits() + y * image.pitch(), image.bits() + ((y + 1) & (height - 1)) * image.pitch(), width,
                bits_.get() + y * stride);
}

}
