// The per-pixel end of a draw: stencil and depth tests with their writes, blending, the colour mask, the store.
#pragma once

#include "platform/d3d9/Image.h"
#include "platform/d3d9/pipeline/PipelineTypes.h"
#include "platform/d3d9/pipeline/QuadWords.h"

namespace d3d9sw {

struct StencilFace {
    DWORD function = D3DCMP_ALWAYS;
    DWORD fail = D3DSTENCILOP_KEEP;       // the stencil test fails
    DWORD depthFail = D3DSTENCILOP_KEEP;  // the stencil test passes, the depth test fails
    DWORD pass = D3DSTENCILOP_KEEP;       // both pass
};

// The render states a draw's pixels obey, read once per draw.
struct OutputState {
    bool depthTest = false;
    bool depthWrite = false;
    DWORD depthFunction = D3DCMP_LESSEQUAL;
    bool stencil = false;
    bool twoSided = false;
    StencilFace clockwise;
    StencilFace counterClockwise;
    std::uint32_t stencilRef = 0;
    std::uint32_t stencilReadMask = 0xFF;
    std::uint32_t stencilWriteMask = 0xFF;
    bool blend = false;
    DWORD sourceBlend = D3DBLEND_ONE;
    DWORD destBlend = D3DBLEND_ZERO;
    unsigned colourMask = 0xF;  // red 1, green 2, blue 4, alpha 8
};

// Colours of one quad: [component][lane].
using QuadColours = float[4][kQuadLanes];

// A shaded quad of a batch: where it lies, its lanes to write and its first lane in the batch's colour rows.
struct BatchQuad {
    int x;
    int y;
    unsigned mask;
    std::uint32_t lane;
};

class OutputMerger {
public:
    // `depthStencil` may be null (no depth or stencil tests then).
    OutputMerger(const OutputState& state, Image& colour, Image* depthStencil);

    // Whether a pixel's colour and depth work can be skipped entirely.
    bool writesNothing() const;
    // Runs the stencil and depth tests of the lanes in `mask` with their writes; the lanes that passed.
    unsigned testDepthStencil(int x, int y, unsigned mask, const float (&depths)[kQuadLanes], bool clockwise)
    {
        if (!state_.stencil)
            return state_.depthTest ? testDepth(x, y, mask, depths) : mask;
        return testStencil(x, y, mask, depths, clockwise);
    }
    // Whether testDepthStencil is the depth test alone, or no test at all: no stencil.
    bool testsDepthAlone() const { return !state_.stencil; }
    bool depthTested() const { return state_.depthTest; }
    // testDepthStencil where testsDepthAlone() and depthTested().
    QuadDepthTest depthTest() const
    {
        return {depthStencil_->bits(), depthStencil_->pitch(), state_.depthFunction, state_.depthWrite};
    }
    // Blends and stores the colours of the lanes in `mask`.
    void writeColours(int x, int y, unsigned mask, const QuadColours& colours);
    // writeColours of `count` quads; rows[component] + quad.lane holds a quad's lanes.
    void writeColours(const BatchQuad* quads, std::uint32_t count, const float* const (&rows)[4]);

private:
    [[gnu::target("avx2")]] void writeBgra8Pair(const BatchQuad (&quads)[2], const float* const (&rows)[4]);
    // The depth test alone, four lanes at once: what testPixel does without a stencil.
    unsigned testDepth(int x, int y, unsigned mask, const float (&depths)[kQuadLanes]) const
    {
        return depthTest().run(x, y, mask, _mm_loadu_ps(depths));
    }
    unsigned testStencil(int x, int y, unsigned mask, const float (&depths)[kQuadLanes], bool clockwise);
    void writeBgra8(int x, int y, unsigned mask, const QuadColours& colours);
    std::uint8_t* depthAt(int x, int y, int lane) const
    {
        return depthStencil_->bits() + std::uint64_t(y + (lane >> 1)) * depthStencil_->pitch() +
               std::uint64_t(x + (lane & 1)) * 4;
    }
    std::uint8_t* colourAt(int x, int y, int lane) const
    {
        return colour_.bits() + std::uint64_t(y + (lane >> 1)) * colour_.pitch() +
               std::uint64_t(x + (lane & 1)) * texelBytes_;
    }
    bool testPixel(std::uint32_t& stored, float depth, const StencilFace& face) const;
    std::uint32_t stencilResult(DWORD operation, std::uint32_t stencil) const;
    Float4 blendPixel(const Float4& source, const std::uint8_t* texel) const;

    OutputState state_;
    Image& colour_;
    Image* depthStencil_;
    bool unorm_;
    bool bgra8_;
    std::uint32_t texelBytes_;
};

// Whether a D3DCMPFUNC comparison of `value` against `reference` holds.
bool compare(DWORD function, std::uint32_t value, std::uint32_t reference);

}
