// The surfaces a Direct3D 9 render stage draws into: colour, its single-sampled resolve, depth and stencil.
#pragma once

#include "quelt3d/context3d/DeviceReference.h"
#include "quelt3d/context3d/IDirect3DDevice9Wrapper.h"
#include "quelt3d/context3d/TargetShape.h"

#include <cstdint>

namespace quelt3d::Context3D {

class TargetBufferSetD3D9 final : public TargetPixelSource {
public:
    enum class Configured { failed, kept, remade };

    explicit TargetBufferSetD3D9(IDirect3DDevice9& device) : device_(device) {}
    TargetBufferSetD3D9(const TargetBufferSetD3D9&) = delete;
    TargetBufferSetD3D9& operator=(const TargetBufferSetD3D9&) = delete;
    ~TargetBufferSetD3D9() = default;

    void releaseAll();
    // Makes the surfaces for `shape` unless they were made for it already.
    Configured configure(const TargetShape& shape);
    bool isValid() const { return bool(colour_); }
    const TargetShape& shape() const { return shape_; }
    // Sets the colour surface, and the depth-stencil surface when the set has one (else none).
    bool bind();

    // Level 0 of a texture (or a cube face) receives what was rendered.
    bool copyIntoTexture(IDirect3DTexture9& texture);
    bool copyIntoCubeFace(IDirect3DCubeTexture9& texture, D3DCUBEMAP_FACES face);
    // The target as opaque 8-bit blue, green, red, alpha where it overlaps the canvas.
    bool copyOpaquePixels(const CanvasPixels& canvas) override;

private:
    bool copyIntoLevel(IDirect3DSurface9& level);
    // The single-sampled surface holding what was rendered; null when the resolve fails.
    IDirect3DSurface9* resolved();
    bool stretch(IDirect3DSurface9& destination);

    IDirect3DDevice9& device_;
    TargetShape shape_;
    DeviceReference<IDirect3DSurface9> colour_;
    DeviceReference<IDirect3DSurface9> resolve_;  // only for a multisampled colour surface
    DeviceReference<IDirect3DSurface9> depthStencil_;
};

}
