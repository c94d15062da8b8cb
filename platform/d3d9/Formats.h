// The formats the device stores: their block layout, pitches and sizes in 64 bits, and texels as float4.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <array>
#include <cstdint>

namespace d3d9sw {

using Float4 = std::array<float, 4>;  // r, g, b, a

struct FormatInfo {
    std::uint32_t blockSize = 0;   // texels per block side: 1, or 4 for the compressed formats
    std::uint32_t blockBytes = 0;  // bytes per block (per texel when blockSize is 1); 0 for unknown formats
    bool renderTarget = false;     // may be a render target
    bool depthStencil = false;
    bool compressed() const { return blockSize > 1; }
};

// The format's layout; blockBytes 0 for a format outside the device's set.
FormatInfo formatInfo(D3DFORMAT format);
bool isColourFormat(D3DFORMAT format);

// Rows are padded to this many bytes so that callers must honour the pitch.
constexpr std::uint64_t kPitchAlignment = 16;

std::uint64_t blocksAcross(D3DFORMAT format, std::uint64_t width);
std::uint64_t blocksDown(D3DFORMAT format, std::uint64_t height);
std::uint64_t pitchOf(D3DFORMAT format, std::uint64_t width);
std::uint64_t byteSizeOf(D3DFORMAT format, std::uint64_t width, std::uint64_t height);

// The texel at (x, y) of an uncompressed or compressed image whose row (of blocks) 0 starts at `bits`.
// Channels absent from the format read as 1; D24S8 reads depth in r and stencil / 255 in g.
Float4 fetchTexel(D3DFORMAT format, const std::uint8_t* bits, std::uint64_t pitch, std::uint32_t x, std::uint32_t y);

// Writes one texel of an uncompressed colour format, rounding to the nearest representable value.
void storeTexel(D3DFORMAT format, std::uint8_t* texel, const Float4& value);

// The depth as the D24 buffer stores it: clamped to [0, 1], rounded to the nearest of 2^24 - 1 steps.
std::uint32_t quantiseDepth(float depth);

float halfToFloat(std::uint16_t half);
std::uint16_t floatToHalf(float value);

}
