// The kit's objects: moving rows in and out of levels and render targets, and copies between them.
#include "platform/d3d9/kit/KitObjects.h"

#include "platform/d3d9/Formats.h"

#include <algorithm>
#include <cstring>

namespace sw {

namespace {

// `use` runs at most once, between lock and unlock, so the pointer it gets must not be kept. False
// can come from before `use` ran or from the unlock after it, so it does not prove that `use` saw
// nothing.
bool lockedRows(IDirect3DSurface9& surface, DWORD flags, const RowAccess& use)
{
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(surface.GetDesc(&desc)) || FAILED(surface.LockRect(&locked, nullptr, flags)))
        return false;
    // For a block format the row count differs from the height: a DXT1 surface 16 pixels high has
    // 4 rows of blocks, each `pitch` bytes from the next.
    use({static_cast<std::uint8_t*>(locked.pBits), locked.Pitch, desc.Width, desc.Height,
        std::uint32_t(d3d9sw::blocksDown(desc.Format, desc.Height)), desc.Format});
    return SUCCEEDED(surface.UnlockRect());
}

// A surface of system memory the size and format of `surface`.
Held<IDirect3DSurface9> systemCopyOf(IDirect3DDevice9& device, IDirect3DSurface9& surface)
{
    D3DSURFACE_DESC desc{};
    // Only size and format are taken over; the pixels are left for the caller to fill.
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(surface.GetDesc(&desc))
        || FAILED(device.CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
            nullptr)))
        return nullptr;
    return Held<IDirect3DSurface9>(copy);
}

// A surface of the device's own memory is written through system memory.
bool writeRows(IDirect3DDevice9& device, IDirect3DSurface9& surface, const RowAccess& write)
{
    D3DSURFACE_DESC desc{};
    if (FAILED(surface.GetDesc(&desc)))
        return false;
    // UpdateSurface accepts only a destination in the default pool, so surfaces of other pools are
    // locked in place.
    if (desc.Pool != D3DPOOL_DEFAULT)
        return lockedRows(surface, 0, write);
    // The copy does not hold the surface's present pixels and is sent back whole, so `write` has
    // to fill every row. It must also be unlocked before UpdateSurface reads it, which the order
    // of the && chain ensures.
    const Held<IDirect3DSurface9> copy = systemCopyOf(device, surface);
    return copy && lockedRows(*copy, 0, write)
        && SUCCEEDED(device.UpdateSurface(copy.get(), nullptr, &surface, nullptr));
}

// A surface that cannot be locked is read through system memory.
bool readRows(IDirect3DDevice9& device, IDirect3DSurface9& surface, const RowAccess& read)
{
    if (lockedRows(surface, D3DLOCK_READONLY, read))
        return true;
    // GetRenderTargetData needs a system-memory surface of the same size and format as its source,
    // which is what systemCopyOf makes.
    const Held<IDirect3DSurface9> copy = systemCopyOf(device, surface);
    return copy && SUCCEEDED(device.GetRenderTargetData(&surface, copy.get()))
        && lockedRows(*copy, D3DLOCK_READONLY, read);
}

}

bool BaseTexture::writeLevel(std::uint32_t face, std::uint32_t level, const RowAccess& write)
{
    const Held<IDirect3DSurface9> written = surface(face, level);
    return written && writeRows(device_, *written, write);
}

bool BaseTexture::readLevel(std::uint32_t face, std::uint32_t level, const RowAccess& read) const
{
    const Held<IDirect3DSurface9> source = surface(face, level);
    return source && readRows(device_, *source, read);
}

bool BaseTexture::halveLevel(std::uint32_t face, std::uint32_t level)
{
    // Level 0 has no larger level to read, and `level - 1` would wrap round. As each level is made
    // from the one before, a whole chain has to be built from level 1 upwards.
    if (!renderTarget_ || level == 0)
        return false;
    const Held<IDirect3DSurface9> from = surface(face, level - 1);
    const Held<IDirect3DSurface9> to = surface(face, level);
    return from && to && SUCCEEDED(device_.StretchRect(from.get(), nullptr, to.get(), nullptr, D3DTEXF_POINT));
}

Held<IDirect3DSurface9> Texture::surface(std::uint32_t face, std::uint32_t level) const
{
    // The call's result is not tested: `found` stays null for a face other than 0, and callers
    // test for null. The reference that GetSurfaceLevel adds is released by the returned holder.
    IDirect3DSurface9* found = nullptr;
    if (face == 0)
        texture_->GetSurfaceLevel(level, &found);
    return held(found);
}

Held<IDirect3DSurface9> CubeTexture::surface(std::uint32_t face, std::uint32_t level) const
{
    IDirect3DSurface9* found = nullptr;
    // Faces 0 to 5 match the D3DCUBEMAP_FACES values, from positive X to negative Z, so the number
    // is cast directly.
    if (face < 6)
        texture_->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &found);
    return held(found);
}

bool VertexBuffer::write(std::uint32_t offset, std::uint32_t bytes, const std::function<void(std::uint8_t*)>& fill)
{
    void* bits = nullptr;
    if (FAILED(buffer_->Lock(offset, bytes, &bits, 0)))
        return false;
    // `bits` already points at `offset`, so `fill` counts from 0.
    fill(static_cast<std::uint8_t*>(bits));
    return SUCCEEDED(buffer_->Unlock());
}

bool IndexBuffer::write(std::uint32_t first, std::uint32_t count, const std::function<void(void*)>& fill)
{
    // Lock counts in bytes: 3 indices from index 6 lock 6 bytes at byte 12 when narrow, 12 bytes
    // at byte 24 when wide. `fill` must write indices of that same width.
    const std::uint32_t size = wide_ ? 4 : 2;
    void* bits = nullptr;
    if (FAILED(buffer_->Lock(first * size, count * size, &bits, 0)))
        return false;
    fill(bits);
    return SUCCEEDED(buffer_->Unlock());
}

bool IndexBuffer::read(const std::function<void(const void*)>& use)
{
    void* bits = nullptr;
    // Offset 0 with size 0 locks the whole buffer.
    if (FAILED(buffer_->Lock(0, 0, &bits, D3DLOCK_READONLY)))
        return false;
    use(bits);
    return SUCCEEDED(buffer_->Unlock());
}

RenderTarget::RenderTarget(IDirect3DDevice9& device, std::int32_t width, std::int32_t height, std::int32_t samples,
    D3DFORMAT format, Held<IDirect3DSurface9> colour, Held<IDirect3DSurface9> resolve,
    Held<IDirect3DSurface9> depthStencil)
    : device_(device),
      width_(width),
      height_(height),
      samples_(samples),
      format_(format),
      colour_(std::move(colour)),
      resolve_(std::move(resolve)),
      depthStencil_(std::move(depthStencil))
{
}

// Copies the whole colour surface, trying the linear filter only when the device refuses the point
// filter.
bool RenderTarget::stretch(IDirect3DSurface9& destination)
{
    return SUCCEEDED(device_.StretchRect(colour_.get(), nullptr, &destination, nullptr, D3DTEXF_POINT))
        || SUCCEEDED(device_.StretchRect(colour_.get(), nullptr, &destination, nullptr, D3DTEXF_LINEAR));
}

IDirect3DSurface9* RenderTarget::resolved()
{
    // Without a resolve surface the colour surface itself is handed out. Either way the target
    // keeps ownership, so callers must not release the pointer.
    if (!resolve_)
        return colour_.get();
    // Resolved anew at each call, so draws made since the last one are included.
    return stretch(*resolve_) ? resolve_.get() : nullptr;
}

bool RenderTarget::read(const RowAccess& read)
{
    IDirect3DSurface9* source = resolved();
    return source && readRows(device_, *source, read);
}

bool RenderTarget::copyInto(BaseTexture& texture, std::uint32_t face)
{
    const Held<IDirect3DSurface9> level = texture.surface(face, 0);
    D3DSURFACE_DESC desc{};
    if (!level || FAILED(level->GetDesc(&desc)))
        return false;
    // The device copies straight from the colour surface, without going through `resolve_`.
    if (texture.isRenderTarget())
        return stretch(*level);
    const std::uint32_t bytesPerPixel = d3d9sw::formatInfo(format_).blockBytes;
    // Rows are copied as raw bytes with no conversion, so both formats must be equal and have
    // whole pixels of a known size.
    if (desc.Format != format_ || d3d9sw::formatInfo(format_).compressed() || bytesPerPixel == 0)
        return false;
    // The callback returns nothing, so the inner write reports its success through this variable.
    bool written = false;
    const bool read = this->read([&](const Rows& from) {
        written = writeRows(device_, *level, [&](const Rows& to) {
            // Only the area common to both is copied: a target 640 wide and a texture 512 wide, at
            // 4 bytes a pixel, give 2048 bytes a row. Rows go one at a time because the two
            // pitches may differ.
            const std::size_t rowBytes = std::size_t(std::min(from.width, to.width)) * bytesPerPixel;
            for (std::uint32_t y = 0; y < std::min(from.rows, to.rows); ++y)
                std::memcpy(to.bits + y * to.pitch, from.bits + y * from.pitch, rowBytes);
        });
    });
    return read && written;
}

}
