// Shades a primitive's pixels in batches of 2x2 quads and hands the lanes that survive to the output merger.
#pragma once

#include "platform/d3d9/pipeline/Interpolation.h"
#include "platform/d3d9/pipeline/OutputMerger.h"
#include "platform/d3d9/pipeline/TextureSampler.h"

#include <memory>

namespace d3d9sw {

class PixelStage {
public:
    PixelStage(const ShaderProgram& program, const ShaderConstants& constants, TextureSampler& sampler,
               OutputMerger& merger);

    // Draws another draw's pixels from now on, as if made anew with its program, constants, sampler and merger.
    void bind(const ShaderProgram& program, const ShaderConstants& constants, TextureSampler& sampler,
              OutputMerger& merger);

    // The varyings the pixel shader reads.
    VaryingMask varyings() const { return varyings_; }

    // Draws within `clip`. v must run clockwise on the screen; `clockwise` tells the face the application drew.
    void drawTriangle(const ScreenVertex (&v)[3], bool clockwise, const PixelRect& clip);
    void drawLine(const ScreenVertex& from, const ScreenVertex& to, bool clockwise, const PixelRect& clip);

private:
    // A quad waiting in the batch: its lanes still drawn and their depths.
    struct PendingQuad {
        unsigned mask;
        float depths[kQuadLanes];
    };

    void bindProgram(const ShaderProgram& program);
    // Adds a quad to the batch, shading the batch when it is full. Quads of one batch must not overlap.
    inline void queueQuad(int x, int y, unsigned mask, bool clockwise);
    void shadeBatch(bool clockwise);
    // Walks a triangle whose quads take `test`, the depth test or none, before they are queued.
    template <class EarlyTest>
    void walkTestedEarly(const ScreenVertex (&v)[3], bool clockwise, const PixelRect& clip, EarlyTest&& test);
    void walkDepthTestedEarly(const ScreenVertex (&v)[3], bool clockwise, const PixelRect& clip);

    const ShaderProgram* program_ = nullptr;
    ShaderConstants constants_;
    ThreadSampler sampler_;
    OutputMerger* merger_;
    VaryingMask varyings_ = 0;
    bool earlyDepth_ = true;
    bool writesDepth_ = false;
    PrimitivePlanes planes_;
    BatchRunner shader_;
    std::unique_ptr<LaneInputs<kBatchLanes>> inputs_;
    std::unique_ptr<LaneOutputs<kBatchLanes>> outputs_;
    VaryingRows rows_;
    PendingQuad pending_[kBatchQuads];
    QuadOrigin origins_[kBatchQuads];
    std::uint32_t pendingCount_ = 0;
};

}
