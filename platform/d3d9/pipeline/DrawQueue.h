// Draws held back until the device next needs their pixels, so that the draw threads take many draws band by band.
#pragma once

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/pipeline/TriangleBands.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace d3d9sw {

// A draw ready to run, holding what it reads: its own copies of the vertices, constants, sampler and merger, and
// bindings on the shader, textures and surfaces, so that the application may change or release them meanwhile.
class QueuedDraw {
public:
    QueuedDraw(const DeviceState& state, const PixelWork& work, std::vector<ClipVertex> vertices,
               std::vector<std::uint32_t> indices, const PixelRect& clip);
    ~QueuedDraw();
    QueuedDraw(const QueuedDraw&) = delete;
    QueuedDraw& operator=(const QueuedDraw&) = delete;

    const TriangleDraw& triangles() const { return draw_; }

private:
    void hold(DeviceObject& object) { held_[heldCount_++] = &object; }

    // The pixel shader, the target, the depth surface and the textures: held without taking memory of their own.
    std::array<DeviceObject*, 3 + kSamplers> held_{};
    std::uint32_t heldCount_ = 0;
    std::vector<float> constants_;
    TextureSampler sampler_;
    OutputMerger merger_;
    std::vector<ClipVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    TriangleDraw draw_;
};

class DrawQueue {
public:
    DrawQueue() = default;
    ~DrawQueue() { flush(); }
    DrawQueue(const DrawQueue&) = delete;
    DrawQueue& operator=(const DrawQueue&) = delete;

    // Whether a draw sampling through `sampler` would read an image that a held draw writes.
    bool feeds(const TextureSampler& sampler) const;
    // Holds a draw that writes `target` and `depth` (which may be null); a full queue is drawn first.
    void add(std::unique_ptr<QueuedDraw> draw, const Image& target, const Image* depth);
    // Draws every held draw, in the order they were added.
    void flush();

private:
    std::vector<std::unique_ptr<QueuedDraw>> draws_;
    std::vector<const Image*> written_;
};

}
