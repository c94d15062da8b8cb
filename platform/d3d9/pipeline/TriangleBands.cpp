// A draw's shaded triangles to the pixels: on the calling thread alone, or in bands that the draw threads take.
#include "platform/d3d9/pipeline/TriangleBands.h"

#include "platform/d3d9/pipeline/DrawThreads.h"
#include "platform/d3d9/pipeline/PixelStage.h"
#include "platform/d3d9/pipeline/TriangleAssembly.h"

#include <algorithm>
#include <memory>

namespace d3d9sw {

namespace {

// Rows of a band: even, so that no quad is split.
constexpr int kBandRows = 16;
// Draws whose vertices span fewer pixels than this run on the calling thread alone.
constexpr std::int64_t kThreadedArea = 128 * 128;

std::vector<PixelRect> bandsOf(const PixelRect& rect)
{
    std::vector<PixelRect> bands;
    for (int top = rect.top & ~1; top < rect.bottom; top += kBandRows) {
        const PixelRect band = intersect(rect, {rect.left, top, rect.right, top + kBandRows});
        if (!band.empty())
            bands.push_back(band);
    }
    return bands;
}

// The pixels of `clip` within the screen box of the vertices; all of `clip` when one lies behind the eye.
std::int64_t spannedArea(const std::vector<ClipVertex>& vertices, const D3DVIEWPORT9& viewport, const PixelRect& clip)
{
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (const ClipVertex& vertex : vertices) {
        const Float4& p = vertex.position;
        if (!(p[3] > 0.0f))
            return std::int64_t(clip.right - clip.left) * (clip.bottom - clip.top);
        const float x = float(viewport.X) + (1.0f + p[0] / p[3]) * (0.5f * float(viewport.Width));
        const float y = float(viewport.Y) + (1.0f - p[1] / p[3]) * (0.5f * float(viewport.Height));
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const float width = std::min(right, float(clip.right)) - std::max(left, float(clip.left));
    const float height = std::min(bottom, float(clip.bottom)) - std::max(top, float(clip.top));
    return width > 0.0f && height > 0.0f ? std::int64_t(width) * std::int64_t(height) : 0;
}

// What one thread draws with.
struct DrawWorker {
    explicit DrawWorker(const PixelWork& work)
        : pixels(work.program, work.constants, work.sampler, work.merger), assembly(work.state, pixels)
    {
    }

    PixelStage pixels;
    TriangleAssembly assembly;
};

class Triangles {
public:
    Triangles(const std::vector<ClipVertex>& vertices, const std::vector<std::uint32_t>& indices)
        : vertices_(vertices), indices_(indices)
    {
    }

    std::size_t count() const { return indices_.size() / 3; }
    void draw(std::size_t i, TriangleAssembly& assembly) const { assembly.draw(at(i, 0), at(i, 1), at(i, 2)); }
    RowSpan rows(std::size_t i, const TriangleAssembly& assembly) const
    {
        return assembly.rows(at(i, 0), at(i, 1), at(i, 2));
    }

private:
    const ClipVertex& at(std::size_t triangle, std::size_t corner) const
    {
        return vertices_[indices_[3 * triangle + corner]];
    }

    const std::vector<ClipVertex>& vertices_;
    const std::vector<std::uint32_t>& indices_;
};

}

void drawTriangles(const PixelWork& work, const std::vector<ClipVertex>& vertices,
                   const std::vector<std::uint32_t>& indices, const PixelRect& clip)
{
    const Triangles triangles(vertices, indices);
    DrawThreads& threads = DrawThreads::instance();
    std::vector<std::unique_ptr<DrawWorker>> workers(threads.count());
    workers[0] = std::make_unique<DrawWorker>(work);
    if (threads.count() == 1 || spannedArea(vertices, work.state.viewport, clip) < kThreadedArea) {
        workers[0]->assembly.setClip(clip);
        for (std::size_t i = 0; i < triangles.count(); ++i)
            triangles.draw(i, workers[0]->assembly);
        return;
    }
    std::vector<RowSpan> rows(triangles.count());
    for (std::size_t i = 0; i < triangles.count(); ++i)
        rows[i] = triangles.rows(i, workers[0]->assembly);
    const std::vector<PixelRect> bands = bandsOf(clip);
    threads.run(unsigned(bands.size()), [&](unsigned thread, unsigned band) {
        std::unique_ptr<DrawWorker>& worker = workers[thread];
        if (!worker)
            worker = std::make_unique<DrawWorker>(work);
        worker->assembly.setClip(bands[band]);
        for (std::size_t i = 0; i < triangles.count(); ++i)
            if (rows[i].touches(bands[band]))
                triangles.draw(i, worker->assembly);
    });
}

}
