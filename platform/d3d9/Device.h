// The software Direct3D 9 device: its resources, copies, clears and the state a draw will read.
#pragma once

#include "platform/d3d9/Buffers.h"
#include "platform/d3d9/CallLog.h"
#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/pipeline/DrawCall.h"
#include "platform/d3d9/pipeline/DrawQueue.h"
#include "platform/d3d9/Shaders.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/Textures.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace d3d9sw {

// Implements the Direct3D 9 device interface around one shared DeviceState and a queue of draws
// held back. Setters write into that state, a draw call hands it to the pipeline together with the
// queue, and copies and clears flush the queue first so that they see the results of earlier
// draws. Surfaces, textures and buffers passed to the copies and setters are matched to this
// device before use, and another device's object is refused. A device must be initialised
// successfully before it is handed to a caller.
class Direct3D9;

class Device final : public IDirect3DDevice9 {
public:
    // Made by Direct3D9::CreateDevice, which checks the arguments first; initialise() makes the back buffer.
    Device(Direct3D9& direct3d, const D3DCAPS9& caps, bool logCalls);
    // Called once, straight after construction. On failure CreateDevice drops the first reference
    // with Release(), so a partly initialised device must still be destructible.
    HRESULT initialise(const D3DPRESENT_PARAMETERS& presentation);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;

    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                               HANDLE* pSharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                      DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                      HANDLE* pSharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                        IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                    IDirect3DVertexDeclaration9** ppDecl) override;
    // Like Direct3D these read up to the end token: tokens from a file are bounded first with readShader.
    HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override;
    HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override;

    HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                          IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override;
    // Reads a whole render target back into a system memory surface of the same size and format.
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface,
                        const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override;
    HRESULT Clear(DWORD Count, const RECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;

    // Also resets the viewport and scissor rectangle, so a caller who wants others has to set them
    // after the target.
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    // Null is accepted and leaves the device without a depth buffer; Clear then refuses the depth
    // and stencil flags.
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetScissorRect(const RECT* pRect) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    // Stage runs over the kSamplers texture slots, which are more than the kTextureStages that
    // SetTextureStageState accepts.
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    // Registers are vectors of four floats, so a Vector4fCount of 2 reads eight floats from
    // pConstantData.
    HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    // Triangle lists only.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE Type, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices,
                                 UINT startIndex, UINT primCount) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;

    // What a draw reads: every state set, the bound resources and the constants.
    const DeviceState& state() const { return state_; }
    // These are the values left after any test edit, and the setters take their limits from the
    // same copy.
    const D3DCAPS9& caps() const { return caps_; }

    // The first id is 1. DeviceObject's constructor takes one for each object, so ids rise in
    // creation order and are not reused.
    std::uint64_t nextObjectId() { return ++lastObjectId_; }
    // Draws the draws held back, before anything reads or writes image memory outside a draw.
    void flushDraws() { draws_.flush(); }
    template <class... Args>
    void logCall(const char* name, const Args&... args)
    {
        // Arguments are formatted only when logging is on; otherwise a call costs just this test.
        if (logCalls_)
            appendCallLog(formatCall(name, args...));
    }

private:
    // Private, so code outside the class gives a device up through Release() and cannot delete it
    // or place it on the stack.
    ~Device();

    HRESULT checkSize(UINT width, UINT height) const;
    HRESULT makeSurface(const D3DSURFACE_DESC& desc, bool lockable, bool holdsDevice, Surface*& out);
    // Allocates a new object's memory and hands it out, or releases it and passes the failure on.
    template <class Object, class Interface>
    HRESULT finishCreation(Object* object, Interface** out);
    template <class Object, class Interface>
    HRESULT createShader(const char* call, ShaderKind kind, const DWORD* function, Interface** out);
    template <class Object, class Interface>
    HRESULT createTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          Interface** out, HANDLE* shared);
    // The device's own object behind an interface, or null for null or another device's object.
    template <class Object, class Interface>
    Object* ours(Interface* object) const
    {
        // The cast is unchecked: the pointer must already be an object of this implementation, and
        // of the matching class.
        Object* own = object ? static_cast<Object*>(object) : nullptr;
        // Null comes back both for a null argument and for another device's object, so callers
        // that accept null must test the original pointer as well.
        return own && &own->device() == this ? own : nullptr;
    }
    TextureResource* ourTexture(IDirect3DBaseTexture9* texture) const;
    // Sets an object of this device, or none, into a slot of the state.
    template <class Object, class Interface>
    HRESULT bind(Bound<Object>& slot, Interface* object)
    {
        // A null object passes and empties the slot; a foreign one fails here and leaves the old
        // binding in place.
        Object* own = ours<Object>(object);
        if (object && !own)
            return D3DERR_INVALIDCALL;
        // reset() adds the new binding before it drops the old one, so setting the same object
        // again cannot destroy it.
        slot.reset(own);
        return D3D_OK;
    }
    // Shared by the vertex and pixel setters; `call` is the public method's name, so the log shows
    // what the caller invoked.
    HRESULT setConstants(const char* call, std::vector<float>& registers, UINT start, const float* data, UINT count);
    void targetChanged(const Surface& target);

    Direct3D9& direct3d_;
    const D3DCAPS9 caps_;
    const bool logCalls_;
    // Starts at 1 for the creator. Each object made with holdsDevice adds one until its own public
    // count reaches zero, so the device outlives it.
    std::atomic<ULONG> references_{1};
    std::uint64_t lastObjectId_ = 0;
    // Made without a hold on the device, since a counted one would form a cycle that keeps both
    // alive.
    Surface* backBuffer_ = nullptr;
    Surface* autoDepthStencil_ = nullptr;
    // Members are destroyed in reverse order, so the recorder and the queue go before this
    // releases its bindings.
    DeviceState state_;
    DrawQueue draws_;
    DrawRecorder recorder_;
};

}
