// Draws' shaded triangles to the pixels: on the calling thread alone, or in bands that the draw threads take.
#include "platform/d3d9/pipeline/TriangleBands.h"

#include "platform/d3d9/pipeline/DrawThreads.h"
#include "platform/d3d9/pipeline/PixelStage.h"
#include "platform/d3d9/pipeline/TriangleAssembly.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <memory>

namespace d3d9sw {

namespace {

// Rows of a band, even so that no quad is split: bands start long, as each pays its draws' set-up again, and shorten
// as the rows left run out, so that the threads run out of work together.
constexpr int kMostBandRows = 48;
constexpr int kFewestBandRows = 8;
// Draws whose vertices span fewer pixels than this run on the calling thread alone.
constexpr std::int64_t kThreadedArea = 128 * 128;

// Each band takes about half a thread's share of the rows left.
std::vector<PixelRect> bandsOf(const PixelRect& rect, unsigned threads)
{
    std::vector<PixelRect> bands;
    const int shares = int(2 * threads);
    for (int top = rect.top & ~1; top < rect.bottom;) {
        const int rows = std::clamp((rect.bottom - top) / shares & ~1, kFewestBandRows, kMostBandRows);
        const PixelRect band = intersect(rect, {rect.left, top, rect.right, top + rows});
        if (!band.empty())
            bands.push_back(band);
        top += rows;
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
        : pixels(work.program, work.constants, work.sampler, work.merger), assembly(work.assembly, pixels)
    {
    }

    // Draws another draw from now on, as a worker made of its work would.
    void bind(const PixelWork& work)
    {
        pixels.bind(work.program, work.constants, work.sampler, work.merger);
        assembly.bind(work.assembly);
    }

    PixelStage pixels;
    TriangleAssembly assembly;
};

// A draw's triangles with the rows each may touch.
class BandedDraw {
public:
    // `worker` is bound to the draw to work out the rows.
    BandedDraw(const TriangleDraw& draw, DrawWorker& worker) : draw_(draw)
    {
        worker.bind(draw.work);
        rows_.resize(draw.indices.size() / 3);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            rows_[i] = worker.assembly.rows(at(i, 0), at(i, 1), at(i, 2));
            span_ = {std::min(span_.top, rows_[i].top), std::max(span_.bottom, rows_[i].bottom)};
        }
    }

    const TriangleDraw& triangles() const { return draw_; }
    // Whether a triangle may touch `part`.
    bool touches(const PixelRect& part) const { return span_.touches(part); }

    // Draws the triangles that touch `part` of the clip, in order, with `worker` (made of this draw's work).
    void draw(DrawWorker& worker, const PixelRect& part) const
    {
        worker.assembly.setClip(part);
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].touches(part))
                worker.assembly.draw(at(i, 0), at(i, 1), at(i, 2));
    }

private:
    const ClipVertex& at(std::size_t triangle, std::size_t corner) const
    {
        return draw_.vertices[draw_.indices[3 * triangle + corner]];
    }

    const TriangleDraw& draw_;
    std::vector<RowSpan> rows_;
    RowSpan span_{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};  // all rows_
};

// A program no draw has. A kept worker is bound to it at each new use, so that the first draw's program is bound
// anew even where an ended program's memory is now another program's.
const ShaderProgram& noProgram()
{
    static const ShaderProgram program = [] {
        ShaderProgram none;
        none.kind = ShaderKind::Pixel;
        return none;
    }();
    return program;
}

// The calling thread's worker, bound to `work` as if made of it. It is kept from one use to the next: a worker made
// for every flush took fresh memory from the allocator every time.
DrawWorker& keptWorker(const PixelWork& work)
{
    thread_local std::unique_ptr<DrawWorker> kept;
    if (!kept) {
        kept = std::make_unique<DrawWorker>(work);
    } else {
        kept->pixels.bind(noProgram(), {}, work.sampler, work.merger);
        kept->bind(work);
    }
    return *kept;
}

// A thread's worker in one run, bound again at each other draw it reaches in a band; on a cache line of its own, as
// its thread writes it at every draw of a band.
struct alignas(64) ThreadWorker {
    std::size_t draw = SIZE_MAX;
    DrawWorker* worker = nullptr;

    DrawWorker& of(std::size_t index, const PixelWork& work)
    {
        if (!worker)
            worker = &keptWorker(work);
        else if (draw != index)
            worker->bind(work);
        draw = index;
        return *worker;
    }
};

}

void drawTriangles(const TriangleDraw& draw)
{
    if (DrawThreads::instance().count() > 1 &&
        spannedArea(draw.vertices, draw.work.assembly.viewport, draw.clip) >= kThreadedArea)
        return drawInBands({&draw});
    DrawWorker worker(draw.work);
    worker.assembly.setClip(draw.clip);
    for (std::size_t i = 0; i + 2 < draw.indices.size(); i += 3)
        worker.assembly.draw(draw.vertices[draw.indices[i]], draw.vertices[draw.indices[i + 1]],
                             draw.vertices[draw.indices[i + 2]]);
}

void drawInBands(const std::vector<const TriangleDraw*>& draws)
{
    DrawThreads& threads = DrawThreads::instance();
    if (draws.empty())
        return;
    std::vector<BandedDraw> banded;
    banded.reserve(draws.size());
    PixelRect covered{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    DrawWorker& rows = keptWorker(draws.front()->work);
    for (const TriangleDraw* draw : draws) {
        banded.emplace_back(*draw, rows);
        covered = {std::min(covered.left, draw->clip.left), std::min(covered.top, draw->clip.top),
                   std::max(covered.right, draw->clip.right), std::max(covered.bottom, draw->clip.bottom)};
    }
    if (covered.empty())
        return;
    const std::vector<PixelRect> bands = bandsOf(covered, threads.count());
    std::vector<ThreadWorker> workers(threads.count());
    threads.run(unsigned(bands.size()), [&](unsigned thread, unsigned band) {
        for (std::size_t i = 0; i < banded.size(); ++i) {
            const PixelRect part = intersect(banded[i].triangles().clip, bands[band]);
            if (!part.empty() && banded[i].touches(part))
                banded[i].draw(workers[thread].of(i, banded[i].triangles().work), part);
        }
    });
}

}
