// The software Direct3D 9 device: creation, reference counts and the resources it makes.
#include "platform/d3d9/Device.h"

#include "platform/d3d9/Direct3D9.h"

#include <algorithm>
#include <new>

namespace d3d9sw {

namespace {

// Type is SURFACE even when createTexture asks, since what is described there is one level's
// surface. Callers that leave out the last two arguments get a description without multisampling.
D3DSURFACE_DESC surfaceDesc(D3DFORMAT format, DWORD usage, D3DPOOL pool, UINT width, UINT height,
                            D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE, DWORD quality = 0)
{
    return {format, D3DRTYPE_SURFACE, usage, pool, multiSample, quality, width, height};
}

// Usage 0 or RENDERTARGET in the default or managed pool; render targets only in the default pool.
bool acceptableTexture(D3DFORMAT format, DWORD usage, D3DPOOL pool)
{
    // Clearing the one allowed bit leaves any other: DEPTHSTENCIL is 0x2, stays 0x2 and is
    // refused.
    if (!isColourFormat(format) || (usage & ~D3DUSAGE_RENDERTARGET) != 0)
        return false;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)
        return false;
    // Usage can only be 0 or RENDERTARGET by now, so the second half is the render target case.
    return usage == 0 || (pool == D3DPOOL_DEFAULT && formatInfo(format).renderTarget);
}

// Refuses an empty buffer, any usage but WRITEONLY, and the scratch pool.
bool acceptableBuffer(UINT length, DWORD usage, D3DPOOL pool)
{
    return length != 0 && (usage & ~D3DUSAGE_WRITEONLY) == 0 && pool <= D3DPOOL_SYSTEMMEM;
}

}

Device::Device(Direct3D9& direct3d, const D3DCAPS9& caps, bool logCalls)
    : direct3d_(direct3d), caps_(caps), logCalls_(logCalls)
{
    // Paired with the Release at the end of the destructor, so the parent outlives the device even
    // if the caller lets go of it first.
    direct3d_.AddRef();
}

Device::~Device()
{
    // The flush comes first, while the bound targets and the device's own surfaces still exist.
    // Bindings go next, and only then the surfaces themselves.
    draws_.flush();
    state_.renderTarget.reset(nullptr);
    state_.depthStencil.reset(nullptr);
    // Either surface may be null here when initialise failed part way or no depth buffer was asked
    // for.
    if (backBuffer_)
        backBuffer_->releasePublic();
    if (autoDepthStencil_)
        autoDepthStencil_->releasePublic();
    direct3d_.Release();
}

// Must succeed before the device is used. A failure may leave the back buffer already made; the
// destructor cleans that up, so the caller just drops the device.
HRESULT Device::initialise(const D3DPRESENT_PARAMETERS& presentation)
{
    // No window gives the back buffer a size here: a zero side is taken as 1.
    const UINT width = std::max<UINT>(1, presentation.BackBufferWidth);
    const UINT height = std::max<UINT>(1, presentation.BackBufferHeight);
    if (const HRESULT hr = checkSize(width, height); FAILED(hr))
        return hr;
    const D3DSURFACE_DESC back = surfaceDesc(D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, width, height,
                                             presentation.MultiSampleType, presentation.MultiSampleQuality);
    if (const HRESULT hr = makeSurface(back, false, false, backBuffer_); FAILED(hr))
        return hr;
    // Bound through the public call, as a caller's own target would be, while the depth surface
    // below is written straight into the state.
    SetRenderTarget(0, backBuffer_);
    if (presentation.EnableAutoDepthStencil) {
        const D3DSURFACE_DESC depth = surfaceDesc(D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, width, height,
                                                  presentation.MultiSampleType, presentation.MultiSampleQuality);
        if (const HRESULT hr = makeSurface(depth, false, false, autoDepthStencil_); FAILED(hr))
            return hr;
        state_.depthStencil.reset(autoDepthStencil_);
        // Direct3D 9 starts with depth testing on exactly when the device was given an automatic
        // depth buffer.
        state_.renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    }
    return D3D_OK;
}

ULONG Device::AddRef() { return ++references_; }

ULONG Device::Release()
{
    // The count is copied to a local because the member no longer exists after delete this.
    const ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* pCaps)
{
    if (!pCaps)
        return D3DERR_INVALIDCALL;
    *pCaps = caps_;
    return D3D_OK;
}

HRESULT Device::checkSize(UINT width, UINT height) const
{
    // Besides the limits, this rules out zero sides, which the division below depends on.
    if (width == 0 || height == 0 || width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    // The division rounds down, so 1000 by 300 counts as 3 and passes a limit of 3.
    const UINT aspect = std::max(width, height) / std::min(width, height);
    if (caps_.MaxTextureAspectRatio != 0 && aspect > caps_.MaxTextureAspectRatio)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Makes the image first, then the surface that takes it over. When the image fails, out is left as
// it was, so callers start it at null. holdsDevice is false for the two surfaces the device itself
// owns: a counted reference from them back to it would keep its count from reaching zero.
HRESULT Device::makeSurface(const D3DSURFACE_DESC& desc, bool lockable, bool holdsDevice, Surface*& out)
{
    auto image = std::unique_ptr<Image>(new (std::nothrow) Image());
    if (!image)
        return E_OUTOFMEMORY;
    if (const HRESULT hr = image->allocate(desc.Format, desc.Width, desc.Height, Image::Zeroing::onFirstUse);
        FAILED(hr))
        return hr;
    // If this allocation yields null, the constructor does not run and image still owns the
    // pixels, which are freed on return.
    out = new (std::nothrow) Surface(*this, desc, lockable, std::move(image), holdsDevice);
    return out ? D3D_OK : E_OUTOFMEMORY;
}

// Last step for textures and buffers. Takes the result of a non-throwing new, so null means out of
// memory. *out is written only on success; callers have set it to null before.
template <class Object, class Interface>
HRESULT Device::finishCreation(Object* object, Interface** out)
{
    if (!object)
        return E_OUTOFMEMORY;
    if (const HRESULT hr = object->allocate(); FAILED(hr)) {
        // The object is counted, so a failed one is dropped through Release and not deleted
        // directly.
        object->Release();
        return hr;
    }
    *out = object;
    return D3D_OK;
}

template <class Object, class Interface>
HRESULT Device::createTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              Interface** out, HANDLE* shared)
{
    // A refusal here leaves *out untouched, while any later failure leaves it null. The null test
    // on out comes first, ahead of the write below.
    if (!out || shared || FAILED(checkSize(width, height)) || !acceptableTexture(format, usage, pool))
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    const UINT full = fullChainLength(width, height);
    // Levels 0 becomes the full chain, and more than that is refused. An 8 by 2 texture goes 8x2,
    // 4x1, 2x1, 1x1, so 0 means 4 levels and 5 is an error.
    if (levels > full)
        return D3DERR_INVALIDCALL;
    return finishCreation(
        new (std::nothrow) Object(*this, surfaceDesc(format, usage, pool, width, height), levels == 0 ? full : levels),
        out);
}

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle)
{
    // Passed to the log before any check, so refused calls are included. The output pointers are
    // left out.
    logCall("CreateTexture", Width, Height, Levels, Usage, Format, Pool);
    return createTexture<Texture>(Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle);
}

HRESULT Device::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle)
{
    logCall("CreateCubeTexture", EdgeLength, Levels, Usage, Format, Pool);
    // The edge serves as both width and height, so the aspect test sees 1 and just the size limits
    // matter.
    return createTexture<CubeTexture>(EdgeLength, EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture,
                                      pSharedHandle);
}

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle)
{
    logCall("CreateVertexBuffer", Length, Usage, FVF, Pool);
    if (!ppVertexBuffer || pSharedHandle || !acceptableBuffer(Length, Usage, Pool))
        return D3DERR_INVALIDCALL;
    *ppVertexBuffer = nullptr;
    const D3DVERTEXBUFFER_DESC desc{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, Usage, Pool, Length, FVF};
    return finishCreation(new (std::nothrow) VertexBuffer(*this, desc), ppVertexBuffer);
}

HRESULT Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle)
{
    logCall("CreateIndexBuffer", Length, Usage, Format, Pool);
    // Indices are 16 or 32 bits wide; any other format is refused before *ppIndexBuffer is
    // touched.
    if (!ppIndexBuffer || pSharedHandle || !acceptableBuffer(Length, Usage, Pool) ||
        (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *ppIndexBuffer = nullptr;
    const D3DINDEXBUFFER_DESC desc{Format, D3DRTYPE_INDEXBUFFER, Usage, Pool, Length};
    return finishCreation(new (std::nothrow) IndexBuffer(*this, desc), ppIndexBuffer);
}

HRESULT Device::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                   DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                   HANDLE* pSharedHandle)
{
    logCall("CreateRenderTarget", Width, Height, Format, MultiSample, MultisampleQuality, Lockable);
    if (!ppSurface || pSharedHandle || FAILED(checkSize(Width, Height)) || !formatInfo(Format).renderTarget ||
        MultiSample > D3DMULTISAMPLE_16_SAMPLES)
        return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    // Multisampled targets keep one sample; resolving one is a copy.
    Surface* made = nullptr;
    // makeSurface needs a Surface*, not the interface pointer, hence the local. It stays null on
    // failure, so *ppSurface ends up null together with the error code.
    const HRESULT hr = makeSurface(surfaceDesc(Format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, Width, Height,
                                               MultiSample, MultisampleQuality),
                                   Lockable != 0, true, made);
    *ppSurface = made;
    return hr;
}

HRESULT Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                          DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                          HANDLE* pSharedHandle)
{
    logCall("CreateDepthStencilSurface", Width, Height, Format, MultiSample, MultisampleQuality, Discard);
    // D24S8 is the one depth format accepted, the same as the automatic depth buffer uses.
    if (!ppSurface || pSharedHandle || FAILED(checkSize(Width, Height)) || Format != D3DFMT_D24S8 ||
        MultiSample > D3DMULTISAMPLE_16_SAMPLES)
        return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    Surface* made = nullptr;
    const HRESULT hr = makeSurface(surfaceDesc(Format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, Width, Height,
                                               MultiSample, MultisampleQuality),
                                   false, true, made);
    *ppSurface = made;
    return hr;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                            IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle)
{
    logCall("CreateOffscreenPlainSurface", Width, Height, Format, Pool);
    // Only the system memory pool is taken, and such surfaces are always made lockable.
    if (!ppSurface || pSharedHandle || FAILED(checkSize(Width, Height)) || !isColourFormat(Format) ||
        Pool != D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    Surface* made = nullptr;
    const HRESULT hr = makeSurface(surfaceDesc(Format, 0, Pool, Width, Height), true, true, made);
    *ppSurface = made;
    return hr;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                        IDirect3DVertexDeclaration9** ppDecl)
{
    logCall("CreateVertexDeclaration");
    std::vector<D3DVERTEXELEMENT9> elements;
    // readDeclaration both checks the array against the stream limit and fills elements, which
    // then move into the new object.
    if (!ppDecl || !readDeclaration(pVertexElements, caps_.MaxStreams, elements))
        return D3DERR_INVALIDCALL;
    *ppDecl = new (std::nothrow) VertexDeclaration(*this, std::move(elements));
    return *ppDecl ? D3D_OK : E_OUTOFMEMORY;
}

// Turns a caller's texture into the device's own class. The result is null for a null pointer, for
// an object of a foreign class and for a texture of another device, so a caller that accepts null
// must test its argument separately.
TextureResource* Device::ourTexture(IDirect3DBaseTexture9* texture) const
{
    auto* own = dynamic_cast<TextureResource*>(texture);
    return own && &own->bindingOwner().device() == this ? own : nullptr;
}

}
