// Plain and cube textures: chains of levels, one chain per face, each level a surface of the texture.
#pragma once

#include "platform/d3d9/Surface.h"

#include <memory>
#include <vector>

namespace d3d9sw {

// What the device reads of any texture it samples: faces of level chains.
class TextureResource {
public:
    // Both textures answer themselves, and the surface of a level answers its container, so a
    // texture and its levels share one owner.
    virtual DeviceObject& bindingOwner() = 0;
    virtual UINT faceCount() const = 0;
    virtual UINT levelCount() const = 0;
    // The face and level must be below faceCount() and levelCount(); the implementations do not
    // check them, unlike the public calls.
    virtual Surface& level(UINT face, UINT level) const = 0;

protected:
    // Protected, so a texture cannot be deleted through this interface: its life is governed by
    // its reference count.
    ~TextureResource() = default;
};

// The levels of one face: level n is max(1, size >> n) on each side.
class LevelChain {
public:
    // Appends to the chain, so it is to be called once, on an empty one. It stops at the first
    // level that fails and returns that error.
    HRESULT allocate(DeviceObject& container, const D3DSURFACE_DESC& top, UINT levels, bool lockable);
    UINT size() const { return UINT(surfaces_.size()); }
    Surface* level(UINT index) const { return index < surfaces_.size() ? surfaces_[index].get() : nullptr; }

private:
    // Declared before surfaces_ and so destroyed after them, since the surfaces refer to these
    // images.
    std::vector<std::unique_ptr<Image>> images_;
    std::vector<std::unique_ptr<Surface>> surfaces_;
};

// Levels of a full chain for a width x height top level.
UINT fullChainLength(UINT width, UINT height);

// A single chain of levels, read through the checked public calls and through the unchecked
// TextureResource.
class Texture final : public ComObject<IDirect3DTexture9>, public TextureResource {
public:
    Texture(Device& device, const D3DSURFACE_DESC& top, UINT levels);
    // Must succeed before the texture is used; until then the chain is empty and the level count
    // is 0.
    HRESULT allocate();

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return chain_.size(); }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;

    DeviceObject& bindingOwner() override { return *this; }
    UINT faceCount() const override { return 1; }
    UINT levelCount() const override { return chain_.size(); }
    Surface& level(UINT face, UINT index) const override { return *chain_.level(index); }

private:
    D3DSURFACE_DESC top_;
    UINT levels_;
    LevelChain chain_;
};

// Six chains made with the same top level and length, so counts are taken from the first.
class CubeTexture final : public ComObject<IDirect3DCubeTexture9>, public TextureResource {
public:
    CubeTexture(Device& device, const D3DSURFACE_DESC& top, UINT levels);
    HRESULT allocate();

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return faces_[0].size(); }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                     DWORD Flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;

    DeviceObject& bindingOwner() override { return *this; }
    UINT faceCount() const override { return 6; }
    UINT levelCount() const override { return faces_[0].size(); }
    Surface& level(UINT face, UINT index) const override { return *faces_[face].level(index); }

private:
    // The checked way to a level: null when the face or the level is out of range.
    Surface* find(D3DCUBEMAP_FACES face, UINT level) const;

    D3DSURFACE_DESC top_;
    UINT levels_;
    // Indexed by D3DCUBEMAP_FACES, from positive x at 0 to negative z at 5.
    LevelChain faces_[6];
};

}
