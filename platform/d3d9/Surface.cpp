// A surface: a standalone render target, depth-stencil or plain surface, or one level of a texture.
#include "platform/d3d9/Surface.h"

#include "platform/d3d9/Device.h"

namespace d3d9sw {

// Builds surfaces in two forms and lets callers lock their pixels. A standalone surface owns its
// image and counts its own references; a texture level borrows its image and counts on its
// container, so holding a level keeps the texture alive. In the standalone form owned_ must stay
// declared before image_, which is bound to what it points to.
Surface::Surface(Device& device, const D3DSURFACE_DESC& desc, bool lockable, std::unique_ptr<Image> image,
                 bool holdsDevice)
    : ComObject(device, holdsDevice), desc_(desc), lockable_(lockable), owned_(std::move(image)), image_(*owned_)
{
}

Surface::Surface(DeviceObject& container, const D3DSURFACE_DESC& desc, bool lockable, Image& image)
    : ComObject(container.device(), false), desc_(desc), lockable_(lockable), container_(&container), image_(image)
{
}

ULONG Surface::AddRef() { return container_ ? container_->addPublic() : addPublic(); }

ULONG Surface::Release() { return container_ ? container_->releasePublic() : releasePublic(); }

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = desc_;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    device().logCall("LockRect", this, pRect, Flags);
    // Draws still queued may use these pixels, so they are flushed before the caller gets a
    // pointer.
    device().flushDraws();
    RECT rect;
    if (!pLockedRect || !lockable_ || locked_ || !resolveRect(pRect, desc_, rect))
        return D3DERR_INVALIDCALL;
    locked_ = true;
    image_.settle();
    if (!(Flags & D3DLOCK_READONLY))
        image_.written();
    pLockedRect->Pitch = INT(image_.pitch());
    pLockedRect->pBits = image_.at(std::uint32_t(rect.left), std::uint32_t(rect.top));
    return D3D_OK;
}

HRESULT Surface::UnlockRect()
{
    device().logCall("UnlockRect", this);
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    // The caller may have stored through the pointer since LockRect reported the write, so it is
    // reported again.
    image_.written();
    return D3D_OK;
}

bool resolveRect(const RECT* rect, const D3DSURFACE_DESC& desc, RECT& out)
{
    out = rect ? *rect : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
    // With left and top not negative and right and bottom beyond them, the casts to unsigned
    // cannot wrap.
    if (out.left < 0 || out.top < 0 || out.left >= out.right || out.top >= out.bottom ||
        std::uint32_t(out.right) > desc.Width || std::uint32_t(out.bottom) > desc.Height)
        return false;
    const LONG side = LONG(formatInfo(desc.Format).blockSize);
    // An edge must lie on a block boundary or at the far side: with blocks of 4 and a width of 10,
    // edges 0, 4, 8 and 10 pass and 6 fails.
    const auto aligned = [side](LONG edge, UINT size) { return edge % side == 0 || UINT(edge) == size; };
    return aligned(out.left, desc.Width) && aligned(out.top, desc.Height) && aligned(out.right, desc.Width) &&
           aligned(out.bottom, desc.Height);
}

}
