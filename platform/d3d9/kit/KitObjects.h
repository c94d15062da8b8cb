// The kit's objects on the software device: textures, buffers, declarations, shaders and render targets.
#pragma once

#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace sw {

class Device;

// Releases the device object it holds.
struct Release {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using Held = std::unique_ptr<Interface, Release>;

// A level's rows as a lock gives them: `rows` rows (of blocks, for a block format) `pitch` bytes apart.
using RowWriter = std::function<void(std::uint8_t* bits, std::int64_t pitch, std::uint32_t rows)>;

class BaseTexture {
public:
    virtual ~BaseTexture() = default;
    // Lets `write` fill the rows of one level of one face; false when the level cannot be locked.
    bool writeLevel(std::uint32_t face, std::uint32_t level, const RowWriter& write);
    virtual IDirect3DBaseTexture9* object() const = 0;

protected:
    virtual HRESULT describe(std::uint32_t level, D3DSURFACE_DESC& desc) = 0;
    virtual HRESULT lock(std::uint32_t face, std::uint32_t level, D3DLOCKED_RECT& locked) = 0;
    virtual HRESULT unlock(std::uint32_t face, std::uint32_t level) = 0;
};

class Texture final : public BaseTexture {
public:
    explicit Texture(Held<IDirect3DTexture9> texture) : texture_(std::move(texture)) {}
    IDirect3DBaseTexture9* object() const override { return texture_.get(); }

private:
    HRESULT describe(std::uint32_t level, D3DSURFACE_DESC& desc) override { return texture_->GetLevelDesc(level, &desc); }
    HRESULT lock(std::uint32_t face, std::uint32_t level, D3DLOCKED_RECT& locked) override;
    HRESULT unlock(std::uint32_t face, std::uint32_t level) override;

    Held<IDirect3DTexture9> texture_;
};

class CubeTexture final : public BaseTexture {
public:
    explicit CubeTexture(Held<IDirect3DCubeTexture9> texture) : texture_(std::move(texture)) {}
    IDirect3DBaseTexture9* object() const override { return texture_.get(); }

private:
    HRESULT describe(std::uint32_t level, D3DSURFACE_DESC& desc) override { return texture_->GetLevelDesc(level, &desc); }
    HRESULT lock(std::uint32_t face, std::uint32_t level, D3DLOCKED_RECT& locked) override;
    HRESULT unlock(std::uint32_t face, std::uint32_t level) override;

    Held<IDirect3DCubeTexture9> texture_;
};

class VertexBuffer {
public:
    explicit VertexBuffer(Held<IDirect3DVertexBuffer9> buffer) : buffer_(std::move(buffer)) {}
    // Lets `write` fill `bytes` bytes from `offset`; false when they cannot be locked.
    bool write(std::uint32_t offset, std::uint32_t bytes, const std::function<void(std::uint8_t*)>& write);
    IDirect3DVertexBuffer9* object() const { return buffer_.get(); }

private:
    Held<IDirect3DVertexBuffer9> buffer_;
};

class IndexBuffer {
public:
    IndexBuffer(Held<IDirect3DIndexBuffer9> buffer, std::uint32_t count, bool wide)
        : buffer_(std::move(buffer)), count_(count), wide_(wide)
    {
    }
    // Lets `write` fill `count` indices from `first`; false when they cannot be locked.
    bool write(std::uint32_t first, std::uint32_t count, const std::function<void(void*)>& write);
    // Lets `read` see every index.
    bool read(const std::function<void(const void*)>& read);
    IDirect3DIndexBuffer9* object() const { return buffer_.get(); }
    std::uint32_t count() const { return count_; }
    bool isWide() const { return wide_; }

private:
    Held<IDirect3DIndexBuffer9> buffer_;
    std::uint32_t count_;
    bool wide_;  // 32-bit indices
};

class VertexDeclaration {
public:
    explicit VertexDeclaration(Held<IDirect3DVertexDeclaration9> declaration) : declaration_(std::move(declaration)) {}
    IDirect3DVertexDeclaration9* object() const { return declaration_.get(); }

private:
    Held<IDirect3DVertexDeclaration9> declaration_;
};

class VertexShader {
public:
    explicit VertexShader(Held<IDirect3DVertexShader9> shader) : shader_(std::move(shader)) {}
    IDirect3DVertexShader9* object() const { return shader_.get(); }

private:
    Held<IDirect3DVertexShader9> shader_;
};

class PixelShader {
public:
    explicit PixelShader(Held<IDirect3DPixelShader9> shader) : shader_(std::move(shader)) {}
    IDirect3DPixelShader9* object() const { return shader_.get(); }

private:
    Held<IDirect3DPixelShader9> shader_;
};

// A colour surface of 8-bit blue, green, red and alpha (single-sampled through a resolve surface when it is
// multisampled) and, when asked for, a depth and stencil surface.
class RenderTarget {
public:
    RenderTarget(IDirect3DDevice9& device, std::int32_t width, std::int32_t height, std::int32_t samples,
        Held<IDirect3DSurface9> colour, Held<IDirect3DSurface9> resolve, Held<IDirect3DSurface9> depthStencil);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // As asked for at creation.
    std::int32_t samples() const { return samples_; }
    bool hasDepthStencil() const { return bool(depthStencil_); }
    // Copies the overlap of the target and the destination (width x height pixels of 4 bytes, rows
    // `bytesPerRow` apart, top first).
    bool read(std::uint8_t* destination, std::int32_t width, std::int32_t height, std::int64_t bytesPerRow);

private:
    friend class Device;

    IDirect3DDevice9& device_;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t samples_;
    Held<IDirect3DSurface9> colour_;
    Held<IDirect3DSurface9> resolve_;
    Held<IDirect3DSurface9> depthStencil_;
};

}
