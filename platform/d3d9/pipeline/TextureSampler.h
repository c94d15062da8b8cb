// Sampling of 2D and cube textures for a quad: derivatives from the quad, mip selection, filtering, addressing.
#pragma once

#include "platform/d3d9/DeviceCaps.h"
#include "platform/d3d9/Image.h"
#include "platform/d3d9/Textures.h"
#include "platform/d3d9/pipeline/PipelineTypes.h"
#include "platform/d3d9/shader/ShaderMachine.h"

#include <array>
#include <vector>

namespace d3d9sw {

// How a sampler reads its texels: A8R8G8B8 bytes directly, or any format through its fetch; sRGB texels are
// linearised.
enum class TexelLayout : std::uint8_t { Bgra8, Bgra8Srgb, Any, AnySrgb };

// One sampler: its texture's images and the sampler states, read once per draw.
struct SamplerUnit {
    TexelLayout layout = TexelLayout::Any;
    bool quadFiltered = false;  // a 2D A8R8G8B8 texture filtered linearly, no border: all lanes sampled at once
    bool cube = false;
    UINT faces = 0;
    UINT levels = 0;
    std::vector<const Image*> images;  // [face * levels + level]
    DWORD address[3] = {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP};
    DWORD magFilter = D3DTEXF_POINT;
    DWORD minFilter = D3DTEXF_POINT;
    DWORD mipFilter = D3DTEXF_NONE;
    float lodBias = 0.0f;
    UINT mostDetailedLevel = 0;
    bool srgb = false;
    Float4 border{0.0f, 0.0f, 0.0f, 0.0f};

    const Image& image(UINT face, UINT level) const { return *images[face * levels + level]; }
};

// The levels a sample at some level of detail reads: `level`, and when `blend`, level + 1 with `weight`; the filter
// within them.
struct LevelChoice {
    UINT level;
    DWORD filter;
    bool blend;
    float weight;
};

// The level of detail one sampler's last quad had, with the levels it chose, kept by one thread: the quads of a
// primitive mostly have the same derivatives, so the logarithm and the choice are worked out once for them.
struct LevelMemo {
    bool known = false;
    std::uint32_t longer = 0;  // the bits of the squared length of the longer derivative
    float lod = 0.0f;          // its level of detail, biased
    LevelChoice choice{};      // the levels that level of detail chooses
};

class TextureSampler final : public ShaderSampler {
public:
    // Reads the textures and sampler states of every sampler of a draw.
    void bind(UINT sampler, const TextureResource* texture, const std::array<DWORD, 14>& states);

    // Whether a bound texture's level or face is `image`; replace() makes reads of it read `standIn` instead.
    bool samples(const Image& image) const;
    void replace(const Image& image, const Image& standIn);
    // Pairs the rows of the levels that the wide filter reads wrapped (Image::pairRows), where the processor has it:
    // on the device's thread, after the last write before this draw samples them.
    void pairRows() const;

    // Samples sampler `stage` at the four lanes' coordinates; an unbound sampler reads (0, 0, 0, 1).
    void sample(std::uint32_t stage, TexldVariant variant, const LaneRegister& coordinates,
                LaneRegister& result) override;
    // The same, the level of detail taken from `memo` when the derivatives are those it holds, else kept in it.
    void sample(std::uint32_t stage, TexldVariant variant, const LaneRegister& coordinates, LaneRegister& result,
                LevelMemo& memo) const;
    // A batch's groups as sample samples each, in order; quad-filtered samplers filter into `result` in place.
    void sampleBatch(std::uint32_t stage, TexldVariant variant, const BatchRegister& coordinates,
                     BatchRegister& result, std::uint32_t groups, LevelMemo& memo) const;

private:
    std::array<SamplerUnit, kSamplers> units_;
};

// One thread's sampling through a shared TextureSampler, remembering each sampler's last level of detail; bound to
// one draw at a time, whose samplers are not bound again while it samples them.
class ThreadSampler final : public ShaderSampler {
public:
    explicit ThreadSampler(const TextureSampler& sampler) : sampler_(&sampler) {}

    // Samples through `sampler` from now on, remembering nothing of the last one.
    void bind(const TextureSampler& sampler)
    {
        sampler_ = &sampler;
        memos_ = {};
    }

    void sample(std::uint32_t stage, TexldVariant variant, const LaneRegister& coordinates,
                LaneRegister& result) override
    {
        sampler_->sample(stage, variant, coordinates, result, memos_[stage < kSamplers ? stage : 0]);
    }

    void sampleBatch(std::uint32_t stage, TexldVariant variant, const BatchRegister& coordinates,
                     BatchRegister& result, std::uint32_t groups) override
    {
        sampler_->sampleBatch(stage, variant, coordinates, result, groups, memos_[stage < kSamplers ? stage : 0]);
    }

private:
    const TextureSampler* sampler_;
    std::array<LevelMemo, kSamplers> memos_{};
};

}
