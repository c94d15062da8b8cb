// The formats the device stores: their block layout, pitches and sizes in 64 bits, and texels as float4.
#include "platform/d3d9/Formats.h"

#include "platform/d3d9/DxtDecoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9sw {

namespace {

// Copies the bytes instead of casting the pointer, so `at` needs no alignment for T.
template <class T>
T load(const std::uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
void save(std::uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

// `bits` must be below 32 for the shift. At 24 bits the divisor 16777215 is still exact as a
// float.
float unorm(std::uint32_t value, std::uint32_t bits) { return float(value) / float((1U << bits) - 1); }

std::uint32_t toUnorm(float value, std::uint32_t bits)
{
    // NaN is handled first because std::clamp would pass it through, and converting it to an
    // integer is undefined.
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // Adding a half before the truncation rounds to nearest: 0.5 at 8 bits is 127.5 + 0.5, stored
    // as 128.
    return std::uint32_t(clamped * float((1U << bits) - 1) + 0.5f);
}

// Decodes the whole block to return one texel. The pitch here spans a row of blocks: texel (5, 6)
// of a DXT1 image lies in the block at pitch + 8, as entry 2 * 4 + 1 = 9.
Float4 fetchCompressed(D3DFORMAT format, const std::uint8_t* bits, std::uint64_t pitch, std::uint32_t x,
                       std::uint32_t y)
{
    const std::uint64_t blockBytes = formatInfo(format).blockBytes;
    const std::uint8_t* block = bits + std::uint64_t(y / 4) * pitch + std::uint64_t(x / 4) * blockBytes;
    std::uint8_t rgba[16][4];
    if (format == D3DFMT_DXT1)
        decodeDxt1Block(block, rgba);
    else
        decodeDxt5Block(block, rgba);
    const std::uint8_t* texel = rgba[(y % 4) * 4 + x % 4];
    return {unorm(texel[0], 8), unorm(texel[1], 8), unorm(texel[2], 8), unorm(texel[3], 8)};
}

}

FormatInfo formatInfo(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return {1, 4, true, false};
    case D3DFMT_A16B16G16R16F: return {1, 8, true, false};
    case D3DFMT_G32R32F: return {1, 8, true, false};
    case D3DFMT_A32B32G32R32F: return {1, 16, true, false};
    case D3DFMT_R32F: return {1, 4, true, false};
    case D3DFMT_G16R16F: return {1, 4, true, false};
    case D3DFMT_R5G6B5: return {1, 2, true, false};
    case D3DFMT_A4R4G4B4: return {1, 2, true, false};
    case D3DFMT_DXT1: return {4, 8, false, false};
    case D3DFMT_DXT5: return {4, 16, false, false};
    case D3DFMT_D24S8: return {1, 4, false, true};
    // Both sizes are 0 here, so callers must check blockBytes before they divide by blockSize.
    default: return {};
    }
}

// The compressed formats count as colour formats too; only D24S8 and unknown formats do not.
bool isColourFormat(D3DFORMAT format)
{
    const FormatInfo info = formatInfo(format);
    return info.blockBytes != 0 && !info.depthStencil;
}

// Rounds up to whole blocks: a DXT1 width of 5 gives 8 / 4 = 2. The format must be a known one,
// since an unknown one has a block side of 0 and would divide by zero.
std::uint64_t blocksAcross(D3DFORMAT format, std::uint64_t width)
{
    const std::uint64_t side = formatInfo(format).blockSize;
    return (width + side - 1) / side;
}

std::uint64_t blocksDown(D3DFORMAT format, std::uint64_t height) { return blocksAcross(format, height); }

// Pads a row of blocks up to the next multiple of kPitchAlignment: five A8R8G8B8 texels take 20
// bytes and get a pitch of 32.
std::uint64_t pitchOf(D3DFORMAT format, std::uint64_t width)
{
    const std::uint64_t row = blocksAcross(format, width) * formatInfo(format).blockBytes;
    return (row + kPitchAlignment - 1) / kPitchAlignment * kPitchAlignment;
}

// The last row is padded like the others, so 5 x 3 texels of A8R8G8B8 take 32 * 3 = 96 bytes.
std::uint64_t byteSizeOf(D3DFORMAT format, std::uint64_t width, std::uint64_t height)
{
    return pitchOf(format, width) * blocksDown(format, height);
}

Float4 fetchTexel(D3DFORMAT format, const std::uint8_t* bits, std::uint64_t pitch, std::uint32_t x, std::uint32_t y)
{
    if (format == D3DFMT_DXT1 || format == D3DFMT_DXT5)
        return fetchCompressed(format, bits, pitch, x, y);
    const std::uint8_t* t = bits + std::uint64_t(y) * pitch + std::uint64_t(x) * formatInfo(format).blockBytes;
    switch (format) {
    // Blue is the lowest byte in memory, hence the reversed indices; storeTexel writes the same
    // order.
    case D3DFMT_A8R8G8B8: return {unorm(t[2], 8), unorm(t[1], 8), unorm(t[0], 8), unorm(t[3], 8)};
    case D3DFMT_R5G6B5: {
        const std::uint16_t v = load<std::uint16_t>(t);
        return {unorm(v >> 11, 5), unorm(v >> 5 & 0x3F, 6), unorm(v & 0x1F, 5), 1.0f};
    }
    case D3DFMT_A4R4G4B4: {
        const std::uint16_t v = load<std::uint16_t>(t);
        return {unorm(v >> 8 & 0xF, 4), unorm(v >> 4 & 0xF, 4), unorm(v & 0xF, 4), unorm(v >> 12, 4)};
    }
    case D3DFMT_G16R16F:
        return {halfToFloat(load<std::uint16_t>(t)), halfToFloat(load<std::uint16_t>(t + 2)), 1.0f, 1.0f};
    case D3DFMT_A16B16G16R16F:
        return {halfToFloat(load<std::uint16_t>(t)), halfToFloat(load<std::uint16_t>(t + 2)),
                halfToFloat(load<std::uint16_t>(t + 4)), halfToFloat(load<std::uint16_t>(t + 6))};
    case D3DFMT_R32F: return {load<float>(t), 1.0f, 1.0f, 1.0f};
    case D3DFMT_G32R32F: return {load<float>(t), load<float>(t + 4), 1.0f, 1.0f};
    case D3DFMT_A32B32G32R32F: return {load<float>(t), load<float>(t + 4), load<float>(t + 8), load<float>(t + 12)};
    case D3DFMT_D24S8: {
        const std::uint32_t v = load<std::uint32_t>(t);
        // Depth fills the upper 24 bits and stencil the low 8, the layout that fillDepthStencil
        // writes.
        return {unorm(v >> 8, 24), unorm(v & 0xFF, 8), 1.0f, 1.0f};
    }
    // An unknown format reads as zero in all four channels, alpha included.
    default: return {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

// `t` is the texel itself, not the start of the image. Channels the format lacks are dropped, and
// the float formats are stored without clamping to [0, 1]. Compressed formats and D24S8 have no
// case, so their bytes stay as they were.
void storeTexel(D3DFORMAT format, std::uint8_t* t, const Float4& c)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        t[0] = std::uint8_t(toUnorm(c[2], 8));
        t[1] = std::uint8_t(toUnorm(c[1], 8));
        t[2] = std::uint8_t(toUnorm(c[0], 8));
        t[3] = std::uint8_t(toUnorm(c[3], 8));
        return;
    case D3DFMT_R5G6B5:
        // Red takes the top five bits: pure red is 31 << 11 = 0xF800.
        save(t, std::uint16_t(toUnorm(c[0], 5) << 11 | toUnorm(c[1], 6) << 5 | toUnorm(c[2], 5)));
        return;
    case D3DFMT_A4R4G4B4:
        save(t, std::uint16_t(toUnorm(c[3], 4) << 12 | toUnorm(c[0], 4) << 8 | toUnorm(c[1], 4) << 4 |
                              toUnorm(c[2], 4)));
        return;
    case D3DFMT_G16R16F:
        save(t, floatToHalf(c[0]));
        save(t + 2, floatToHalf(c[1]));
        return;
    case D3DFMT_A16B16G16R16F:
        for (int i = 0; i < 4; ++i)
            save(t + 2 * i, floatToHalf(c[i]));
        return;
    case D3DFMT_R32F: save(t, c[0]); return;
    case D3DFMT_G32R32F:
        save(t, c[0]);
        save(t + 4, c[1]);
        return;
    case D3DFMT_A32B32G32R32F:
        for (int i = 0; i < 4; ++i)
            save(t + 4 * i, c[i]);
        return;
    default: return;
    }
}

std::uint32_t quantiseDepth(float depth)
{
    const float clamped = std::isnan(depth) ? 0.0f : std::clamp(depth, 0.0f, 1.0f);
    // Adding 0.5 and truncating, as toUnorm does, would fail here: 16777215.5 has no float and
    // becomes 16777216, one past 24 bits. In the default rounding mode ties go to even, so 0.5
    // gives 8388608.
    return std::uint32_t(std::nearbyint(clamped * 16777215.0f));
}

float halfToFloat(std::uint16_t half)
{
    const std::uint32_t sign = std::uint32_t(half >> 15) << 31;
    const std::uint32_t exponent = half >> 10 & 0x1F;
    const std::uint32_t mantissa = half & 0x3FF;
    std::uint32_t bits;
    if (exponent == 0x1F) {
        // Infinity keeps a zero mantissa and NaN a non-zero one.
        bits = sign | 0x7F800000U | mantissa << 13;
    } else if (exponent != 0) {
        // 112 is the difference of the exponent biases, 127 - 15: 0x3C00 has exponent 15, which
        // becomes 127, so the value is 1.0.
        bits = sign | (exponent + 112) << 23 | mantissa << 13;
    } else {
        // Zero and subnormals have no implicit leading bit and count in steps of 2^-24. The sign
        // is applied even to zero, so -0 survives.
        const float magnitude = std::ldexp(float(mantissa), -24);
        return sign ? -magnitude : magnitude;
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint16_t floatToHalf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint16_t sign = std::uint16_t(bits >> 16 & 0x8000);
    const std::uint32_t exponent = bits >> 23 & 0xFF;
    std::uint32_t mantissa = bits & 0x7FFFFF;
    // NaN must keep a non-zero mantissa or it would turn into infinity; its payload is dropped.
    if (exponent == 0xFF)
        return std::uint16_t(sign | 0x7C00 | (mantissa ? 0x200 : 0));
    const int rebased = int(exponent) - 127 + 15;
    // Magnitudes from 65536 up become infinity.
    if (rebased >= 0x1F)
        return std::uint16_t(sign | 0x7C00);
    if (rebased <= 0) {
        // Below 2^-25, half the smallest subnormal, everything rounds to a signed zero.
        if (rebased < -10)
            return sign;
        // The implicit leading bit becomes explicit, as a subnormal half has none. For 2^-15,
        // rebased is 0 and the shift 14, giving 0x800000 >> 14 = 512 steps of 2^-24.
        mantissa |= 0x800000;
        const int shift = 14 - rebased;
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1U << shift) - 1);
        const std::uint32_t halfway = 1U << (shift - 1);
        // Nearest, ties to even. A carry out of 0x3FF gives 0x400, which is the smallest normal
        // half.
        if (rest > halfway || (rest == halfway && (half & 1)))
            ++half;
        return std::uint16_t(sign | half);
    }
    std::uint32_t half = std::uint32_t(rebased) << 10 | mantissa >> 13;
    // The 13 bits that do not fit decide the rounding: 1 + 2^-11 leaves exactly 0x1000, a tie, and
    // stays at the even 0x3C00.
    const std::uint32_t rest = mantissa & 0x1FFF;
    if (rest > 0x1000 || (rest == 0x1000 && (half & 1)))
        ++half;  // a carry into the exponent rounds up to the next binade or to infinity, as it should
    return std::uint16_t(sign | half);
}

}
