// The software device's state setters: each stores what it is given for the draws to read.
#include "platform/d3d9/Device.h"

#include <algorithm>

namespace d3d9sw {

// Checks and stores the state that later draws read. A refused call returns before it changes
// anything, so the previous value stays in force. Resources are first matched to this device and
// then held by a binding, which lets the caller release its own reference while the object is
// still set. None of these setters flushes the held-back draws. Setting a render target comes
// before setting a viewport, because the viewport is checked against the target and is reset with
// it.
HRESULT Device::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget)
{
    logCall("SetRenderTarget", RenderTargetIndex, pRenderTarget);
    Surface* target = ours<Surface>(pRenderTarget);
    if (RenderTargetIndex >= caps_.NumSimultaneousRTs || !target || !target->isRenderTarget())
        return D3DERR_INVALIDCALL;
    state_.renderTarget.reset(target);
    targetChanged(*target);
    return D3D_OK;
}

// A new target resets the viewport and the scissor rectangle to all of it.
void Device::targetChanged(const Surface& target)
{
    const UINT width = target.desc().Width;
    const UINT height = target.desc().Height;
    // The depth range returns to 0 to 1 as well, so a custom range does not carry over to the new
    // target.
    state_.viewport = {0, 0, width, height, 0.0f, 1.0f};
    state_.scissor = {0, 0, LONG(width), LONG(height)};
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil)
{
    logCall("SetDepthStencilSurface", pNewZStencil);
    Surface* surface = ours<Surface>(pNewZStencil);
    // ours() gives null for a foreign surface too, so the original pointer is tested to tell that
    // case from a request to unbind.
    if (pNewZStencil && (!surface || !surface->isDepthStencil()))
        return D3DERR_INVALIDCALL;
    state_.depthStencil.reset(surface);
    return D3D_OK;
}

HRESULT Device::BeginScene()
{
    logCall("BeginScene");
    // Scenes do not nest: a second BeginScene fails until EndScene has cleared the flag, and
    // EndScene fails without an open scene.
    if (state_.inScene)
        return D3DERR_INVALIDCALL;
    state_.inScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    logCall("EndScene");
    if (!state_.inScene)
        return D3DERR_INVALIDCALL;
    state_.inScene = false;
    return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* pViewport)
{
    logCall("SetViewport", pViewport);
    const Surface* target = state_.renderTarget.get();
    if (!pViewport || !target)
        return D3DERR_INVALIDCALL;
    const D3DVIEWPORT9& v = *pViewport;
    // The sums are made in 64 bits so that they cannot wrap: X 4294967295 with Width 2 would give
    // 1 in 32 bits and pass. The depth test is written as a negated range so that a NaN, for which
    // every comparison is false, is refused.
    if (std::uint64_t(v.X) + v.Width > target->desc().Width || std::uint64_t(v.Y) + v.Height > target->desc().Height ||
        !(v.MinZ >= 0.0f && v.MinZ <= 1.0f && v.MaxZ >= 0.0f && v.MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    state_.viewport = v;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* pViewport)
{
    if (!pViewport)
        return D3DERR_INVALIDCALL;
    *pViewport = state_.viewport;
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* pRect)
{
    logCall("SetScissorRect", pRect);
    if (!pRect)
        return D3DERR_INVALIDCALL;
    // Stored as given; it is not compared with the render target here.
    state_.scissor = *pRect;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    logCall("SetRenderState", State, Value);
    // Bounds the table index only. The value is stored unchecked, whatever the state.
    if (State >= kRenderStates)
        return D3DERR_INVALIDCALL;
    state_.renderStates[State] = Value;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    if (State >= kRenderStates || !pValue)
        return D3DERR_INVALIDCALL;
    *pValue = state_.renderStates[State];
    return D3D_OK;
}

namespace {

// Sets state `type` (1 and up) of unit `unit` in a table of units.
template <std::size_t units, std::size_t types>
HRESULT setUnitState(std::array<std::array<DWORD, types>, units>& table, DWORD unit, DWORD type, DWORD value)
{
    // Direct3D numbers these types from 1, so 0 names no state. The limits come from the table's
    // own type: for samplers, units 0 to 15 and types 1 to 13.
    if (unit >= units || type == 0 || type >= types)
        return D3DERR_INVALIDCALL;
    table[unit][type] = value;
    return D3D_OK;
}

}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    logCall("SetSamplerState", Sampler, Type, Value);
    return setUnitState(state_.samplerStates, Sampler, Type, Value);
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    logCall("SetTextureStageState", Stage, Type, Value);
    return setUnitState(state_.textureStageStates, Stage, Type, Value);
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    logCall("SetTexture", Stage, pTexture);
    TextureResource* texture = ourTexture(pTexture);
    // A null pTexture empties the slot, while a non-null pointer without a match belongs to
    // another device and is refused.
    if (Stage >= kSamplers || (pTexture && !texture))
        return D3DERR_INVALIDCALL;
    state_.textures[Stage].reset(texture);
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl)
{
    logCall("SetVertexDeclaration", pDecl);
    return bind(state_.declaration, pDecl);
}

HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                UINT Stride)
{
    logCall("SetStreamSource", StreamNumber, pStreamData, OffsetInBytes, Stride);
    VertexBuffer* buffer = ours<VertexBuffer>(pStreamData);
    // Both stream limits are needed: the caps can be edited when the device is created, while
    // kMaxStreams is the size of the array indexed below.
    if (StreamNumber >= caps_.MaxStreams || StreamNumber >= kMaxStreams || (pStreamData && !buffer) ||
        Stride > caps_.MaxStreamStride)
        return D3DERR_INVALIDCALL;
    StreamSource& stream = state_.streams[StreamNumber];
    // A null buffer unbinds the stream, and offset and stride are still replaced by the new
    // values.
    stream.buffer.reset(buffer);
    stream.offset = OffsetInBytes;
    stream.stride = Stride;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* pIndexData)
{
    logCall("SetIndices", pIndexData);
    return bind(state_.indices, pIndexData);
}

HRESULT Device::setConstants(const char* call, std::vector<float>& registers, UINT start, const float* data,
                             UINT count)
{
    // With 256 registers, start 250 and count 6 reach exactly 256 and pass, while count 7 is
    // refused. The 64-bit sum keeps a huge start from wrapping into range.
    if (!data || std::uint64_t(start) + count > registers.size() / 4) {
        // A refused call is logged with an empty vector list, since the data may be null or the
        // count too large to read.
        logCall(call, start, FloatVectors{nullptr, 0}, count);
        return D3DERR_INVALIDCALL;
    }
    logCall(call, start, FloatVectors{data, count}, count);
    // Register numbers become float positions: start 2 and count 3 write elements 8 to 19. A count
    // of 0 copies nothing and succeeds.
    std::copy(data, data + std::size_t(count) * 4, registers.begin() + std::ptrdiff_t(start) * 4);
    return D3D_OK;
}

HRESULT Device::SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount)
{
    return setConstants("SetVertexShaderConstantF", state_.vertexConstants, StartRegister, pConstantData,
                        Vector4fCount);
}

HRESULT Device::SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount)
{
    return setConstants("SetPixelShaderConstantF", state_.pixelConstants, StartRegister, pConstantData,
                        Vector4fCount);
}

}
