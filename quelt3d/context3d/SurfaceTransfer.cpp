// Moving rows of pixels between memory and device surfaces.
#include "quelt3d/context3d/SurfaceTransfer.h"

#include "quelt3d/context3d/DeviceReference.h"

namespace quelt3d::Context3D {

namespace {

// Lends a Direct3D 9 surface's rows to a callback. Surfaces outside the default pool are locked
// directly; WriteSurface and ReadSurface take default-pool ones through a system-memory copy,
// uploaded after writing or filled before reading. The row pointer holds only during the callback,
// as the surface is unlocked right after it.
bool isBlockFormat(D3DFORMAT format) { return format == D3DFMT_DXT1 || format == D3DFMT_DXT5; }

bool withLockedRows(IDirect3DSurface9& surface, DWORD flags, const std::function<void(const SurfaceRows&)>& use)
{
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(surface.GetDesc(&desc)) || FAILED(surface.LockRect(&locked, nullptr, flags)))
        return false;
    // A block row covers 4 pixel rows, rounded up: a height of 10 gives 3.
    const std::uint32_t rows = isBlockFormat(desc.Format) ? (desc.Height + 3) / 4 : desc.Height;
    use({static_cast<std::uint8_t*>(locked.pBits), locked.Pitch, desc.Width, desc.Height, rows});
    return SUCCEEDED(surface.UnlockRect());
}

bool makeSystemCopy(IDirect3DDevice9& device, const D3DSURFACE_DESC& desc, DeviceReference<IDirect3DSurface9>& copy)
{
    return SUCCEEDED(device.CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
        copy.put(), nullptr));
}

}

bool WriteSurface(IDirect3DDevice9& device, IDirect3DSurface9& surface,
    const std::function<void(const SurfaceRows&)>& write)
{
    D3DSURFACE_DESC desc{};
    if (FAILED(surface.GetDesc(&desc)))
        return false;
    if (desc.Pool != D3DPOOL_DEFAULT)
        return withLockedRows(surface, 0, write);
    DeviceReference<IDirect3DSurface9> copy;
    // The copy does not start with the surface's pixels and is uploaded whole, so `write` must
    // fill every row.
    return makeSystemCopy(device, desc, copy) && withLockedRows(*copy.get(), 0, write)
        && SUCCEEDED(device.UpdateSurface(copy.get(), nullptr, &surface, nullptr));
}

bool ReadSurface(IDirect3DDevice9& device, IDirect3DSurface9& surface,
    const std::function<void(const SurfaceRows&)>& read)
{
    D3DSURFACE_DESC desc{};
    if (FAILED(surface.GetDesc(&desc)))
        return false;
    if (desc.Pool != D3DPOOL_DEFAULT)
        return withLockedRows(surface, D3DLOCK_READONLY, read);
    DeviceReference<IDirect3DSurface9> copy;
    // GetRenderTargetData needs a render target and a copy of the same size and format, which
    // makeSystemCopy takes from the description.
    return makeSystemCopy(device, desc, copy) && SUCCEEDED(device.GetRenderTargetData(&surface, copy.get()))
        && withLockedRows(*copy.get(), D3DLOCK_READONLY, read);
}

bool ReadLockableTarget(IDirect3DDevice9& device, IDirect3DSurface9& target,
    const std::function<void(const SurfaceRows&)>& read)
{
    // A target that refuses the lock has not reached `read` yet and goes through the system copy.
    return withLockedRows(target, D3DLOCK_READONLY, read) || ReadSurface(device, target, read);
}

}
