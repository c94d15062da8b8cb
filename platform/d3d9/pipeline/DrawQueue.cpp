// Draws held back until the device next needs their pixels, so that the draw threads take many draws band by band.
#include "platform/d3d9/pipeline/DrawQueue.h"

#include "platform/d3d9/Shaders.h"

#include <algorithm>

namespace d3d9sw {

namespace {

// Draws held at most: their vertices and workers stay small beside a frame's pixels.
constexpr std::size_t kHeldDraws = 4096;

}

QueuedDraw::QueuedDraw(const DeviceState& state, const PixelWork& work, std::vector<ClipVertex> vertices,
                       std::vector<std::uint32_t> indices, const PixelRect& clip)
    : constants_(work.constants.values, work.constants.values + std::size_t(work.constants.count) * 4),
      sampler_(work.sampler),
      merger_(work.merger),
      vertices_(std::move(vertices)),
      indices_(std::move(indices)),
      draw_{{work.assembly, work.program, {constants_.data(), work.constants.count}, sampler_, merger_},
            vertices_,
            indices_,
            clip}
{
    hold(state.pixelShader.get()->bindingOwner());
    hold(state.renderTarget.get()->bindingOwner());
    if (Surface* depth = state.depthStencil.get())
        hold(depth->bindingOwner());
    for (const Bound<TextureResource>& texture : state.textures)
        if (texture.get())
            hold(texture.get()->bindingOwner());
    for (std::uint32_t i = 0; i < heldCount_; ++i)
        held_[i]->addBinding();
}

QueuedDraw::~QueuedDraw()
{
    for (std::uint32_t i = 0; i < heldCount_; ++i)
        held_[i]->releaseBinding();
}

bool DrawQueue::feeds(const TextureSampler& sampler) const
{
    return std::any_of(written_.begin(), written_.end(), [&](const Image* image) { return sampler.samples(*image); });
}

void DrawQueue::add(std::unique_ptr<QueuedDraw> draw, const Image& target, const Image* depth)
{
    if (draws_.size() >= kHeldDraws)
        flush();
    draws_.push_back(std::move(draw));
    for (const Image* image : {&target, depth})
        if (image && std::find(written_.begin(), written_.end(), image) == written_.end())
            written_.push_back(image);
}

void DrawQueue::flush()
{
    if (draws_.empty())
        return;
    // Taken out first: releasing a draw's bindings may end objects whose ends flush again.
    const std::vector<std::unique_ptr<QueuedDraw>> draws = std::move(draws_);
    draws_.clear();
    written_.clear();
    std::vector<const TriangleDraw*> triangles;
    triangles.reserve(draws.size());
    for (const std::unique_ptr<QueuedDraw>& draw : draws)
        triangles.push_back(&draw->triangles());
    drawInBands(triangles);
}

}
