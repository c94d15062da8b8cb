// The kit's objects: locking levels and buffers, and reading a render target back.
#include "platform/d3d9/kit/KitObjects.h"

#include <algorithm>
#include <cstring>

namespace sw {

bool BaseTexture::writeLevel(std::uint32_t face, std::uint32_t level, const RowWriter& write)
{
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(describe(level, desc)) || FAILED(lock(face, level, locked)))
        return false;
    const bool blocks = desc.Format == D3DFMT_DXT1 || desc.Format == D3DFMT_DXT5;
    write(static_cast<std::uint8_t*>(locked.pBits), locked.Pitch, blocks ? (desc.Height + 3) / 4 : desc.Height);
    return SUCCEEDED(unlock(face, level));
}

HRESULT Texture::lock(std::uint32_t face, std::uint32_t level, D3DLOCKED_RECT& locked)
{
    return face == 0 ? texture_->LockRect(level, &locked, nullptr, 0) : D3DERR_INVALIDCALL;
}

HRESULT Texture::unlock(std::uint32_t, std::uint32_t level) { return texture_->UnlockRect(level); }

HRESULT CubeTexture::lock(std::uint32_t face, std::uint32_t level, D3DLOCKED_RECT& locked)
{
    return face < 6 ? texture_->LockRect(D3DCUBEMAP_FACES(face), level, &locked, nullptr, 0) : D3DERR_INVALIDCALL;
}

HRESULT CubeTexture::unlock(std::uint32_t face, std::uint32_t level)
{
    return texture_->UnlockRect(D3DCUBEMAP_FACES(face), level);
}

bool VertexBuffer::write(std::uint32_t offset, std::uint32_t bytes, const std::function<void(std::uint8_t*)>& fill)
{
    void* bits = nullptr;
    if (FAILED(buffer_->Lock(offset, bytes, &bits, 0)))
        return false;
    fill(static_cast<std::uint8_t*>(bits));
    return SUCCEEDED(buffer_->Unlock());
}

bool IndexBuffer::write(std::uint32_t first, std::uint32_t count, const std::function<void(void*)>& fill)
{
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
    if (FAILED(buffer_->Lock(0, 0, &bits, D3DLOCK_READONLY)))
        return false;
    use(bits);
    return SUCCEEDED(buffer_->Unlock());
}

RenderTarget::RenderTarget(IDirect3DDevice9& device, std::int32_t width, std::int32_t height, std::int32_t samples,
    Held<IDirect3DSurface9> colour, Held<IDirect3DSurface9> resolve, Held<IDirect3DSurface9> depthStencil)
    : device_(device),
      width_(width),
      height_(height),
      samples_(samples),
      colour_(std::move(colour)),
      resolve_(std::move(resolve)),
      depthStencil_(std::move(depthStencil))
{
}

bool RenderTarget::read(std::uint8_t* destination, std::int32_t width, std::int32_t height, std::int64_t bytesPerRow)
{
    if (!destination || width <= 0 || height <= 0)
        return false;
    IDirect3DSurface9* source = colour_.get();
    if (resolve_) {
        if (FAILED(device_.StretchRect(source, nullptr, resolve_.get(), nullptr, D3DTEXF_POINT)))
            return false;
        source = resolve_.get();
    }
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(device_.CreateOffscreenPlainSurface(UINT(width_), UINT(height_), D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
            &copy, nullptr)))
        return false;
    const Held<IDirect3DSurface9> held(copy);
    D3DLOCKED_RECT locked{};
    if (FAILED(device_.GetRenderTargetData(source, copy)) || FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return false;
    const std::size_t rowBytes = std::size_t(std::min(width, width_)) * 4;
    for (std::int32_t y = 0; y < std::min(height, height_); ++y)
        std::memcpy(destination + y * bytesPerRow, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch,
            rowBytes);
    return SUCCEEDED(copy->UnlockRect());
}

}
