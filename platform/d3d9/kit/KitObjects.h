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
template <class Interface>
Held<Interface> held(Interface* object)
{
    return Held<Interface>(object);
}

// A surface's rows as a lock gives them: `rows` rows (of blocks, for a block format) `pitch` bytes apart, of a
// surface of `width` x `height` pixels of `format`.
struct Rows {
    std::uint8_t* bits;
    std::int64_t pitch;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t rows;
    D3DFORMAT format;
};
using RowAccess = std::function<void(const Rows&)>;

// A texture in the managed pool, or a render-target texture in the device's own memory, which render targets copy
// into and whose levels device copies make.
class BaseTexture {
public:
    BaseTexture(IDirect3DDevice9& device, bool renderTarget) : device_(device), renderTarget_(renderTarget) {}
    virtual ~BaseTexture() = default;
    BaseTexture(const BaseTexture&) = delete;
    BaseTexture& operator=(const BaseTexture&) = delete;

    // Lets `write` fill the rows of one level of one face; false when the level cannot be written.
    bool writeLevel(std::uint32_t face, std::uint32_t level, const RowAccess& write);
    // Lets `read` see the rows of one level of one face; false when the level cannot be read.
    bool readLevel(std::uint32_t face, std::uint32_t level, const RowAccess& read) const;
    // Makes a level of a face from the level above it by a device copy with a point filter; false when the texture
    // is no render target, or either level is missing.
    bool halveLevel(std::uint32_t face, std::uint32_t level);
    bool isRenderTarget() const { return renderTarget_; }
    virtual IDirect3DBaseTexture9* object() const = 0;

protected:
    // A new reference to the surface of a level of a face; null when the texture has no such level.
    virtual Held<IDirect3DSurface9> surface(std::uint32_t face, std::uint32_t level) const = 0;

private:
    friend class RenderTarget;

    IDirect3DDevice9& device_;
    bool renderTarget_;
};

class Texture final : public BaseTexture {
public:
    Texture(IDirect3DDevice9& device, bool renderTarget, Held<IDirect3DTexture9> texture)
        : BaseTexture(device, renderTarget), texture_(std::move(texture))
    {
    }
    IDirect3DBaseTexture9* object() const override { return texture_.get(); }

private:
    Held<IDirect3DSurface9> surface(std::uint32_t face, std::uint32_t level) const override;

    Held<IDirect3DTexture9> texture_;
};

class CubeTexture final : public BaseTexture {
public:
    CubeTexture(IDirect3DDevice9& device, bool renderTarget, Held<IDirect3DCubeTexture9> texture)
        : BaseTexture(device, renderTarget), texture_(std::move(texture))
    {
    }
    IDirect3DBaseTexture9* object() const override { return texture_.get(); }

private:
    Held<IDirect3DSurface9> surface(std::uint32_t face, std::uint32_t level) const override;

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

// A colour surface of one format (single-sampled through a resolve surface when it is multisampled) and, when asked
// for, a depth and stencil surface.
class RenderTarget {
public:
    RenderTarget(IDirect3DDevice9& device, std::int32_t width, std::int32_t height, std::int32_t samples,
        D3DFORMAT format, Held<IDirect3DSurface9> colour, Held<IDirect3DSurface9> resolve,
        Held<IDirect3DSurface9> depthStencil);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // As asked for at creation.
    std::int32_t samples() const { return samples_; }
    D3DFORMAT format() const { return format_; }
    bool hasDepthStencil() const { return bool(depthStencil_); }
    // Lets `read` see what was rendered, single-sampled, in the target's format; false when it cannot be read.
    bool read(const RowAccess& read);
    // Level 0 of a face of `texture` receives what was rendered: by a device copy into a render-target texture,
    // else row by row into a texture of the target's format.
    bool copyInto(BaseTexture& texture, std::uint32_t face);

private:
    friend class Device;

    // The single-sampled surface holding what was rendered; null when the resolve fails.
    IDirect3DSurface9* resolved();
    bool stretch(IDirect3DSurface9& destination);

    IDirect3DDevice9& device_;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t samples_;
    D3DFORMAT format_;
    Held<IDirect3DSurface9> colour_;
    Held<IDirect3DSurface9> resolve_;
    Held<IDirect3DSurface9> depthStencil_;
};

}
