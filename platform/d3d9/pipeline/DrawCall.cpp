// An indexed triangle-list draw against the device's state: from the streams to the render target.
#include "platform/d3d9/pipeline/DrawCall.h"

#include "platform/d3d9/pipeline/DrawQueue.h"

#include <algorithm>
#include <cstring>

namespace d3d9sw {

namespace {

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

bool anyLevelLocked(const TextureResource& texture)
{
    for (UINT face = 0; face < texture.faceCount(); ++face)
        for (UINT level = 0; level < texture.levelCount(); ++level)
            if (texture.level(face, level).isLocked())
                return true;
    return false;
}

// Whether a draw may be held back: when nothing it reads can change before it runs (a locked texture or depth
// surface may be written at any time) and it does not sample its own target. Held draws are drawn band by band on
// one thread too, each band's target and depth rows staying in the cache through the draws.
bool mayWait(const DeviceState& state, const TextureSampler& sampler, const Surface& target)
{
    if (sampler.samples(target.image()))
        return false;
    if (state.depthStencil.get() && state.depthStencil.get()->isLocked())
        return false;
    return std::none_of(state.textures.begin(), state.textures.end(), [](const Bound<TextureResource>& texture) {
        return texture.get() && anyLevelLocked(*texture.get());
    });
}

}

HRESULT drawIndexedTriangles(const DeviceState& state, const IndexedDraw& draw, DrawRecorder& recorder,
                             DrawQueue* queue)
{
    VertexShader* vertexShader = state.vertexShader.get();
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
    recorder.shader.reset(vertexShader);
    recorder.vertices.shade(vertexShader->program(), {state.vertexConstants.data(), kVertexConstants}, fetch,
                            positions, vertices);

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
    const PixelWork work{assemblyState(state), pixelProgram, pixelConstants, sampler, merger};
    if (queue && mayWait(state, sampler, *target)) {
        if (queue->feeds(sampler))
            queue->flush();
        sampler.pairRows();
        queue->add(std::make_unique<QueuedDraw>(state, work, std::move(vertices), std::move(indices), clip),
                   target->image(), depth);
        return D3D_OK;
    }
    if (queue)
        queue->flush();
    // A draw that samples the texture it renders into reads it as it was before the draw, whichever threads draw
    // which pixels.
    Image before;
    if (sampler.samples(target->image())) {
        const HRESULT copied = before.copyOf(target->image());
        if (copied != D3D_OK)
            return copied;
        sampler.replace(target->image(), before);
    }
    sampler.pairRows();
    drawTriangles({work, vertices, indices, clip});
    return D3D_OK;
}

}
