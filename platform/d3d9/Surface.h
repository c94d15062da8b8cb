// A surface: a standalone render target, depth-stencil or plain surface, or one level of a texture.
#pragma once

#include "platform/d3d9/DeviceObject.h"
#include "platform/d3d9/Image.h"

#include <memory>

namespace d3d9sw {

class Surface final : public ComObject<IDirect3DSurface9> {
public:
    // A standalone surface owns its image; a texture level's surface counts on its container.
    Surface(Device& device, const D3DSURFACE_DESC& desc, bool lockable, std::unique_ptr<Image> image,
            bool holdsDevice = true);
    Surface(DeviceObject& container, const D3DSURFACE_DESC& desc, bool lockable, Image& image);

    ULONG AddRef() override;
    ULONG Release() override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;

    DeviceObject& bindingOwner() { return container_ ? *container_ : *this; }
    const D3DSURFACE_DESC& desc() const { return desc_; }
    Image& image() const { return image_; }
    bool isRenderTarget() const { return (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool isDepthStencil() const { return (desc_.Usage & D3DUSAGE_DEPTHSTENCIL) != 0; }
    bool isLocked() const { return locked_; }

private:
    D3DSURFACE_DESC desc_;
    bool lockable_;
    bool locked_ = false;
    DeviceObject* container_ = nullptr;
    std::unique_ptr<Image> owned_;
    Image& image_;
};

// The rectangle within a width x height surface that a lock or copy names (all of it for null);
// false when it is empty, reaches outside, or cuts through blocks of a compressed format.
bool resolveRect(const RECT* rect, const D3DSURFACE_DESC& desc, RECT& out);

}
