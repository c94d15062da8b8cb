// An indexed triangle-list draw against the device's state: from the streams to the render target.
#include "platform/d3d9/pipeline/DrawCall.h"

#include "platform/d3d9/pipeline/Clipper.h"
#include "platform/d3d9/pipeline/DrawThreads.h"
#include "platform/d3d9/pipeline/PixelStage.h"
#include "platform/d3d9/pipeline/VertexStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d9sw {

namespace {

// How far beyond the viewport's centre, in pixels, triangles rasterise without being clipped.
constexpr float kGuardBandPixels = 16384.0f;

// Threads draw interleaved bands of this many rows (even, so that no quad is split); every pixel belongs to one
// thread, which draws the triangles in order, so the picture does not depend on the number of threads.
constexpr int kBandRows = 16;
// Draws whose vertices span fewer pixels than this run on the calling thread alone.
constexpr std::int64_t kThreadedArea = 128 * 128;

// The bands of `rect` that thread `index` of `threads` draws.
std::vector<PixelRect> bandsOf(const PixelRect& rect, unsigned index, unsigned threads)
{
    std::vector<PixelRect> bands;
    const int first = rect.top & ~1;
    for (int top = first + int(index) * kBandRows; top < rect.bottom; top += int(threads) * kBandRows) {
        const PixelRect band = intersect(rect, {rect.left, top, rect.right, top + kBandRows});
        if (!band.empty())
            bands.push_back(band);
    }
    return bands;
}

// The indices of the draw made relative to minIndex; false when one lies outside the vertex range.
bool readIndices(const IndexBuffer& buffer, const IndexedDraw& draw, std::vector<std::uint32_t>& out)
{
    const std::uint64_t size = buffer.desc().Format == D3DFMT_INDEX32 ? 4 : 2;
    const std::uint64_t count = std::uint64_t(draw.triangleCount) * 3;
    const BufferBytes& bytes = buffer.bytes();
    if ((std::uint64_t(draw.startIndex) + count) * size > bytes.length())
        return false;
    out.resize(count);
    const std::uint8_t* at = bytes.bytes() + std::uint64_t(draw.startIndex) * size;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint32_t index = 0;
        std::memcpy(&index, at + i * size, size);
        if (index < draw.minIndex || index - draw.minIndex >= draw.vertexCount)
            return false;
        out[i] = index - draw.minIndex;
    }
    return true;
}

// The stream positions of the vertices the indices use, ascending, from stream position `base` for index 0; the
// indices become places in that list. A dense range is taken whole, a sparse one vertex by vertex, so that the
// vertices shaded never outnumber twice the indices.
std::vector<std::uint64_t> usedVertices(std::vector<std::uint32_t>& indices, std::uint64_t base)
{
    const auto [low, high] = std::minmax_element(indices.begin(), indices.end());
    const std::uint32_t lowest = *low, highest = *high;
    std::vector<std::uint64_t> positions;
    if (std::uint64_t(highest) - lowest < 2 * std::uint64_t(indices.size())) {
        for (std::uint64_t index = lowest; index <= highest; ++index)
            positions.push_back(base + index);
        for (std::uint32_t& index : indices)
            index -= lowest;
        return positions;
    }
    std::vector<std::uint32_t> unique(indices);
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    for (const std::uint32_t index : unique)
        positions.push_back(base + index);
    for (std::uint32_t& index : indices)
        index = std::uint32_t(std::lower_bound(unique.begin(), unique.end(), index) - unique.begin());
    return positions;
}

StencilFace stencilFace(const DeviceState& state, D3DRENDERSTATETYPE function, D3DRENDERSTATETYPE fail,
                        D3DRENDERSTATETYPE depthFail, D3DRENDERSTATETYPE pass)
{
    const auto& rs = state.renderStates;
    return {rs[function], rs[fail], rs[depthFail], rs[pass]};
}

OutputState outputState(const DeviceState& state)
{
    const auto& rs = state.renderStates;
    OutputState out;
    out.depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    out.depthWrite = rs[D3DRS_ZWRITEENABLE] != 0;
    out.depthFunction = rs[D3DRS_ZFUNC];
    out.stencil = rs[D3DRS_STENCILENABLE] != 0;
    out.twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    out.clockwise = stencilFace(state, D3DRS_STENCILFUNC, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS);
    out.counterClockwise = stencilFace(state, D3DRS_CCW_STENCILFUNC, D3DRS_CCW_STENCILFAIL, D3DRS_CCW_STENCILZFAIL,
                                       D3DRS_CCW_STENCILPASS);
    out.stencilRef = rs[D3DRS_STENCILREF];
    out.stencilReadMask = rs[D3DRS_STENCILMASK];
    out.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK];
    out.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    out.sourceBlend = rs[D3DRS_SRCBLEND];
    out.destBlend = rs[D3DRS_DESTBLEND];
    out.colourMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    return out;
}

// The pixels a draw may touch: the viewport within the target, and within the scissor rectangle when enabled.
PixelRect drawableRect(const DeviceState& state, const Surface& target)
{
    const D3DVIEWPORT9& v = state.viewport;
    PixelRect rect{int(v.X), int(v.Y), int(v.X + v.Width), int(v.Y + v.Height)};
    rect = intersect(rect, {0, 0, int(target.desc().Width), int(target.desc().Height)});
    if (state.renderStates[D3DRS_SCISSORTESTENABLE]) {
        const RECT& s = state.scissor;
        rect = intersect(rect, {int(s.left), int(s.top), int(s.right), int(s.bottom)});
    }
    return rect;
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

class TriangleAssembly {
public:
    TriangleAssembly(const DeviceState& state, PixelStage& pixels, std::vector<PixelRect> clips)
        : pixels_(pixels),
          clips_(std::move(clips)),
          viewport_(state.viewport),
          clipper_(kGuardBandPixels / (0.5f * float(std::max<DWORD>(viewport_.Width, 1))),
                   kGuardBandPixels / (0.5f * float(std::max<DWORD>(viewport_.Height, 1))), pixels.varyings()),
          cull_(state.renderStates[D3DRS_CULLMODE]),
          wireframe_(state.renderStates[D3DRS_FILLMODE] == D3DFILL_WIREFRAME)
    {
    }

    // A triangle with a coordinate that is not finite has no picture: it is dropped before and after clipping.
    void draw(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
    {
        if (!isFinite(a.position) || !isFinite(b.position) || !isFinite(c.position))
            return;
        const unsigned codeA = clipper_.outcode(a.position);
        const unsigned codeB = clipper_.outcode(b.position);
        const unsigned codeC = clipper_.outcode(c.position);
        if (codeA & codeB & codeC)
            return;
        if ((codeA | codeB | codeC) == 0) {
            const ClipVertex* polygon[3] = {&a, &b, &c};
            const bool own[3] = {true, true, true};
            drawPolygon(polygon, own, 3);
            return;
        }
        clipper_.clip(a, b, c, clipped_);
        const ClipVertex* polygon[kMaxClippedVertices];
        for (int i = 0; i < clipped_.count; ++i) {
            polygon[i] = &clipped_.vertices[i];
            if (!isFinite(polygon[i]->position))
                return;
        }
        drawPolygon(polygon, clipped_.ownEdges.data(), clipped_.count);
    }

private:
    ScreenVertex project(const ClipVertex& vertex) const
    {
        const float invW = 1.0f / vertex.position[3];
        const float x = float(viewport_.X) + (1.0f + vertex.position[0] * invW) * (0.5f * float(viewport_.Width));
        const float y = float(viewport_.Y) + (1.0f - vertex.position[1] * invW) * (0.5f * float(viewport_.Height));
        ScreenVertex out;
        out.position = {std::llrint(x * float(kSubpixels)), std::llrint(y * float(kSubpixels))};
        out.depth = viewport_.MinZ + vertex.position[2] * invW * (viewport_.MaxZ - viewport_.MinZ);
        out.invW = invW;
        out.source = &vertex;
        return out;
    }

    bool culled(std::int64_t area) const
    {
        return area == 0 || (cull_ == D3DCULL_CW && area > 0) || (cull_ == D3DCULL_CCW && area < 0);
    }

    // `ownEdges[i]`: whether the edge from vertex i on is one of the triangle's (wireframe draws only those).
    void drawPolygon(const ClipVertex* const* polygon, const bool* ownEdges, int count)
    {
        ScreenVertex screen[kMaxClippedVertices];
        for (int i = 0; i < count; ++i)
            screen[i] = project(*polygon[i]);
        std::int64_t area = 0;
        for (int i = 1; i + 1 < count; ++i)
            area += signedArea(screen[0].position, screen[i].position, screen[i + 1].position);
        if (culled(area))
            return;
        const bool clockwise = area > 0;
        if (wireframe_) {
            for (int i = 0; i < count; ++i)
                if (ownEdges[i])
                    pixels_.drawLine(screen[i], screen[(i + 1) % count], clockwise, clips_);
            return;
        }
        for (int i = 1; i + 1 < count; ++i) {
            ScreenVertex triangle[3] = {screen[0], screen[i], screen[i + 1]};
            const std::int64_t part = signedArea(triangle[0].position, triangle[1].position, triangle[2].position);
            if (part == 0 || (part > 0) != clockwise)
                continue;
            if (!clockwise)
                std::swap(triangle[1], triangle[2]);
            pixels_.drawTriangle(triangle, clockwise, clips_);
        }
    }

    PixelStage& pixels_;
    std::vector<PixelRect> clips_;
    D3DVIEWPORT9 viewport_;
    Clipper clipper_;
    DWORD cull_;
    bool wireframe_;
    ClippedPolygon clipped_;
};

// The depth-stencil surface a draw tests against, or null; false when the bound one cannot serve the target.
bool depthSurface(const DeviceState& state, const Surface& target, Image*& out)
{
    out = nullptr;
    Surface* depth = state.depthStencil.get();
    if (!depth)
        return true;
    if (depth->desc().Width < target.desc().Width || depth->desc().Height < target.desc().Height)
        return false;
    out = &depth->image();
    return true;
}

}

HRESULT drawIndexedTriangles(const DeviceState& state, const IndexedDraw& draw)
{
    const VertexShader* vertexShader = state.vertexShader.get();
    const PixelShader* pixelShader = state.pixelShader.get();
    const IndexBuffer* indexBuffer = state.indices.get();
    Surface* target = state.renderTarget.get();
    if (!state.inScene || !vertexShader || !pixelShader || !indexBuffer || !target || target->isLocked())
        return D3DERR_INVALIDCALL;
    std::vector<std::uint32_t> indices;
    if (!readIndices(*indexBuffer, draw, indices))
        return D3DERR_INVALIDCALL;
    Image* depth = nullptr;
    const std::int64_t first = std::int64_t(draw.baseVertex) + draw.minIndex;
    if (first < 0 || !depthSurface(state, *target, depth))
        return D3DERR_INVALIDCALL;
    if (indices.empty())
        return D3D_OK;
    const std::vector<std::uint64_t> positions = usedVertices(indices, std::uint64_t(first));
    VertexFetch fetch;
    if (!fetch.bind(state, vertexShader->program(), positions.front(), positions.back()))
        return D3DERR_INVALIDCALL;

    std::vector<ClipVertex> vertices;
    shadeVertices(vertexShader->program(), {state.vertexConstants.data(), kVertexConstants}, fetch, positions,
                  vertices);

    OutputMerger merger(outputState(state), target->image(), depth);
    if (merger.writesNothing())
        return D3D_OK;
    TextureSampler sampler;
    for (UINT stage = 0; stage < kSamplers; ++stage)
        sampler.bind(stage, state.textures[stage].get(), state.samplerStates[stage]);
    const ShaderProgram& pixelProgram = pixelShader->program();
    const ShaderConstants pixelConstants{state.pixelConstants.data(),
                                         std::min<std::uint32_t>(pixelProgram.constantCount, kPixelConstants)};
    const PixelRect clip = drawableRect(state, *target);
    if (clip.empty())
        return D3D_OK;
    // Each thread runs the whole assembly over its own bands; the sampler and the merger hold no state a pixel
    // changes, so they are shared.
    const auto drawBands = [&](std::vector<PixelRect> bands) {
        PixelStage pixels(pixelProgram, pixelConstants, sampler, merger);
        TriangleAssembly assembly(state, pixels, std::move(bands));
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
            assembly.draw(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]);
    };
    DrawThreads& threads = DrawThreads::instance();
    if (threads.count() == 1 || spannedArea(vertices, state.viewport, clip) < kThreadedArea) {
        drawBands({clip});
        return D3D_OK;
    }
    threads.run([&](unsigned index) { drawBands(bandsOf(clip, index, threads.count())); });
    return D3D_OK;
}

}
