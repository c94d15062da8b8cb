// Plain and cube textures: chains of levels, one chain per face, each level a surface of the texture.
#include "platform/d3d9/Textures.h"

#include "platform/d3d9/Device.h"

#include <algorithm>

namespace d3d9sw {

namespace {

// Builds the level surfaces of plain and cube textures and passes the public level calls on to
// them. Construction only stores the description; allocate must then fill the chains, one for a
// plain texture and six for a cube. The public calls look a level up in its chain, where a bad
// index gives null and so D3DERR_INVALIDCALL.
HRESULT describe(const Surface* surface, D3DSURFACE_DESC* pDesc)
{
    return surface ? const_cast<Surface*>(surface)->GetDesc(pDesc) : D3DERR_INVALIDCALL;
}

HRESULT handOut(Surface* surface, IDirect3DSurface9** out)
{
    if (!surface || !out)
        return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own; for a level it is counted on the texture, which
    // therefore outlives the surface pointer.
    surface->AddRef();
    *out = surface;
    return D3D_OK;
}

}

UINT fullChainLength(UINT width, UINT height)
{
    UINT levels = 1;
    // Halves the longer side until it is 1: 8 x 2 goes through 8, 4, 2 and 1, which makes 4
    // levels.
    for (UINT size = std::max(width, height); size > 1; size >>= 1)
        ++levels;
    return levels;
}

HRESULT LevelChain::allocate(DeviceObject& container, const D3DSURFACE_DESC& top, UINT levels, bool lockable)
{
    D3DSURFACE_DESC desc = top;
    for (UINT index = 0; index < levels; ++index) {
        // The shorter side stops at 1 while the other goes on halving: 8 x 2 is followed by 4 x 1,
        // 2 x 1 and 1 x 1.
        desc.Width = std::max<UINT>(1, top.Width >> index);
        desc.Height = std::max<UINT>(1, top.Height >> index);
        auto image = std::make_unique<Image>();
        if (const HRESULT hr = image->allocate(desc.Format, desc.Width, desc.Height); FAILED(hr))
            return hr;
        // The surface keeps a plain reference to the image. The image is on the heap, so its
        // address stays good when its pointer moves into images_ and when that vector grows.
        surfaces_.push_back(std::make_unique<Surface>(container, desc, lockable, *image));
        images_.push_back(std::move(image));
    }
    return D3D_OK;
}

Texture::Texture(Device& device, const D3DSURFACE_DESC& top, UINT levels)
    : ComObject(device, true), top_(top), levels_(levels)
{
}

// Levels in the default pool cannot be locked; those in other pools can.
HRESULT Texture::allocate() { return chain_.allocate(*this, top_, levels_, top_.Pool != D3DPOOL_DEFAULT); }

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) { return describe(chain_.level(Level), pDesc); }

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel)
{
    return handOut(chain_.level(Level), ppSurfaceLevel);
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    Surface* surface = chain_.level(Level);
    return surface ? surface->LockRect(pLockedRect, pRect, Flags) : D3DERR_INVALIDCALL;
}

HRESULT Texture::UnlockRect(UINT Level)
{
    Surface* surface = chain_.level(Level);
    return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

CubeTexture::CubeTexture(Device& device, const D3DSURFACE_DESC& top, UINT levels)
    : ComObject(device, true), top_(top), levels_(levels)
{
}

HRESULT CubeTexture::allocate()
{
    for (LevelChain& face : faces_) {
        if (const HRESULT hr = face.allocate(*this, top_, levels_, top_.Pool != D3DPOOL_DEFAULT); FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

Surface* CubeTexture::find(D3DCUBEMAP_FACES face, UINT level) const
{
    // Faces are numbered 0 to 5, so a value past the last one gives null before the array is
    // indexed.
    return face <= D3DCUBEMAP_FACE_NEGATIVE_Z ? faces_[face].level(level) : nullptr;
}

// The faces are allocated from the same description, so the first answers for the others.
HRESULT CubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) { return describe(faces_[0].level(Level), pDesc); }

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface)
{
    return handOut(find(FaceType, Level), ppCubeMapSurface);
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                              DWORD Flags)
{
    Surface* surface = find(FaceType, Level);
    return surface ? surface->LockRect(pLockedRect, pRect, Flags) : D3DERR_INVALIDCALL;
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level)
{
    Surface* surface = find(FaceType, Level);
    return surface ? surface->UnlockRect() : D3DERR_INVALIDCALL;
}

}
