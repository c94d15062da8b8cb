// The per-pixel end of a draw: stencil and depth tests with their writes, blending, the colour mask, the store.
#include "platform/d3d9/pipeline/OutputMerger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9sw {

namespace {

bool isUnorm(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_A4R4G4B4;
}

// The blend factor `factor` for channel `channel` (3 is alpha).
float blendFactor(DWORD factor, const Float4& source, const Float4& dest, int channel)
{
    switch (factor) {
    case D3DBLEND_ZERO: return 0.0f;
    case D3DBLEND_ONE: return 1.0f;
    case D3DBLEND_SRCCOLOR: return source[channel];
    case D3DBLEND_INVSRCCOLOR: return 1.0f - source[channel];
    case D3DBLEND_SRCALPHA: return source[3];
    case D3DBLEND_INVSRCALPHA: return 1.0f - source[3];
    case D3DBLEND_DESTALPHA: return dest[3];
    case D3DBLEND_INVDESTALPHA: return 1.0f - dest[3];
    case D3DBLEND_DESTCOLOR: return dest[channel];
    case D3DBLEND_INVDESTCOLOR: return 1.0f - dest[channel];
    default: return 0.0f;
    }
}

}

bool compare(DWORD function, std::uint32_t value, std::uint32_t reference)
{
    switch (function) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;
    }
}

OutputMerger::OutputMerger(const OutputState& state, Image& colour, Image* depthStencil)
    : state_(state),
      colour_(colour),
      depthStencil_(depthStencil),
      unorm_(isUnorm(colour.format())),
      texelBytes_(formatInfo(colour.format()).blockBytes)
{
    if (!depthStencil_) {
        state_.depthTest = false;
        state_.stencil = false;
    }
    if (!state_.depthTest)
        state_.depthWrite = false;
    state_.stencilRef &= 0xFF;
    state_.stencilReadMask &= 0xFF;
    state_.stencilWriteMask &= 0xFF;
}

bool OutputMerger::writesNothing() const
{
    return (state_.colourMask & 0xF) == 0 && !state_.depthWrite && !state_.stencil;
}

std::uint32_t OutputMerger::stencilResult(DWORD operation, std::uint32_t stencil) const
{
    switch (operation) {
    case D3DSTENCILOP_ZERO: return 0;
    case D3DSTENCILOP_REPLACE: return state_.stencilRef;
    case D3DSTENCILOP_INCRSAT: return std::min<std::uint32_t>(stencil + 1, 0xFF);
    case D3DSTENCILOP_DECRSAT: return stencil == 0 ? 0 : stencil - 1;
    case D3DSTENCILOP_INVERT: return ~stencil & 0xFF;
    case D3DSTENCILOP_INCR: return (stencil + 1) & 0xFF;
    case D3DSTENCILOP_DECR: return (stencil - 1) & 0xFF;
    default: return stencil;
    }
}

// Tests one pixel whose D24S8 word is `stored` (depth in the high 24 bits) and updates the word.
bool OutputMerger::testPixel(std::uint32_t& stored, float depth, const StencilFace& face) const
{
    const std::uint32_t stencil = stored & 0xFF;
    const std::uint32_t storedDepth = stored >> 8;
    DWORD operation = D3DSTENCILOP_KEEP;
    bool passed = true;
    if (state_.stencil &&
        !compare(face.function, state_.stencilRef & state_.stencilReadMask, stencil & state_.stencilReadMask)) {
        operation = face.fail;
        passed = false;
    }
    const std::uint32_t newDepth = state_.depthTest ? quantiseDepth(depth) : 0;
    if (passed && state_.depthTest && !compare(state_.depthFunction, newDepth, storedDepth)) {
        operation = face.depthFail;
        passed = false;
    } else if (passed) {
        operation = face.pass;
    }
    std::uint32_t word = stored;
    if (state_.stencil && operation != D3DSTENCILOP_KEEP) {
        const std::uint32_t written = stencilResult(operation, stencil);
        word = (word & ~state_.stencilWriteMask) | (written & state_.stencilWriteMask);
    }
    if (passed && state_.depthWrite)
        word = (word & 0xFF) | newDepth << 8;
    stored = word;
    return passed;
}

unsigned OutputMerger::testDepthStencil(int x, int y, unsigned mask, const float (&depths)[kQuadLanes],
                                        bool clockwise)
{
    if (!state_.depthTest && !state_.stencil)
        return mask;
    const StencilFace& face = clockwise || !state_.twoSided ? state_.clockwise : state_.counterClockwise;
    unsigned passed = 0;
    for (int lane = 0; lane < kQuadLanes; ++lane) {
        if (!(mask >> lane & 1))
            continue;
        std::uint8_t* at = depthStencil_->bits() + std::uint64_t(y + (lane >> 1)) * depthStencil_->pitch() +
                           std::uint64_t(x + (lane & 1)) * 4;
        std::uint32_t word;
        std::memcpy(&word, at, 4);
        if (testPixel(word, depths[lane], face))
            passed |= 1U << lane;
        std::memcpy(at, &word, 4);
    }
    return passed;
}

Float4 OutputMerger::blendPixel(const Float4& source, const std::uint8_t* texel) const
{
    const Float4 dest = fetchTexel(colour_.format(), texel, 0, 0, 0);
    Float4 result;
    for (int channel = 0; channel < 4; ++channel)
        result[channel] = source[channel] * blendFactor(state_.sourceBlend, source, dest, channel) +
                          dest[channel] * blendFactor(state_.destBlend, source, dest, channel);
    return result;
}

void OutputMerger::writeColours(int x, int y, unsigned mask, const QuadColours& colours)
{
    const unsigned channels = state_.colourMask & 0xF;
    if (channels == 0)
        return;
    for (int lane = 0; lane < kQuadLanes; ++lane) {
        if (!(mask >> lane & 1))
            continue;
        std::uint8_t* texel = colour_.bits() + std::uint64_t(y + (lane >> 1)) * colour_.pitch() +
                              std::uint64_t(x + (lane & 1)) * texelBytes_;
        Float4 colour{colours[0][lane], colours[1][lane], colours[2][lane], colours[3][lane]};
        if (unorm_)
            for (float& c : colour)
                c = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
        if (state_.blend)
            colour = blendPixel(colour, texel);
        if (channels != 0xF) {
            const Float4 dest = fetchTexel(colour_.format(), texel, 0, 0, 0);
            for (int channel = 0; channel < 4; ++channel)
                if (!(channels >> channel & 1))
                    colour[channel] = dest[channel];
        }
        storeTexel(colour_.format(), texel, colour);
    }
}

}
