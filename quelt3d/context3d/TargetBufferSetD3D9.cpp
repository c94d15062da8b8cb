// Render-target surfaces: making, binding, resolving into textures and reading back.
#include "quelt3d/context3d/TargetBufferSetD3D9.h"

#include "quelt3d/context3d/D3D9Mappings.h"
#include "quelt3d/context3d/SurfaceTransfer.h"
#include "quelt3d/context3d/TargetPixels.h"

#include <algorithm>
#include <cstring>

namespace quelt3d::Context3D {

namespace {

// Makes the surfaces of a render stage and moves what was drawn in them to textures or to a canvas
// in memory. A successful configure has to come before bind and the copies into textures, which
// fail without a colour surface. The copies read through resolved, which resolves a multisampled
// colour surface anew on each call. Texture and cube-face copies take level 0 and share
// copyIntoLevel, where the device fills render targets and other surfaces are filled row by row.
// shape_ describes the surfaces while they exist and returns to its defaults when they are
// released.
D3DMULTISAMPLE_TYPE multisampleFor(std::int32_t antiAlias)
{
    if (antiAlias >= 8)
        return D3DMULTISAMPLE_8_SAMPLES;
    if (antiAlias >= 4)
        return D3DMULTISAMPLE_4_SAMPLES;
    return antiAlias >= 2 ? D3DMULTISAMPLE_2_SAMPLES : D3DMULTISAMPLE_NONE;
}

}

void TargetBufferSetD3D9::releaseAll()
{
    colour_.reset();
    resolve_.reset();
    depthStencil_.reset();
    shape_ = TargetShape();
}

TargetBufferSetD3D9::Configured TargetBufferSetD3D9::configure(const TargetShape& shape)
{
    // colour_ is tested too because releaseAll leaves a default shape_, which could equal `shape`
    // with no surfaces behind it.
    if (colour_ && shape_ == shape)
        return Configured::kept;
    releaseAll();
    if (shape.width <= 0 || shape.height <= 0)
        return Configured::failed;
    const D3DMULTISAMPLE_TYPE samples = multisampleFor(shape.antiAlias);
    const UINT width = UINT(shape.width);
    const UINT height = UINT(shape.height);
    // The chain stops at the first failure. A single-sampled colour surface is made lockable so it
    // can be read in place; Direct3D 9 cannot lock a multisampled one, so that gets a lockable
    // resolve_ beside it. Depth takes the colour's sample type, since the two are bound together.
    const bool made = SUCCEEDED(device_.CreateRenderTarget(width, height, shape.format, samples, 0,
                          samples == D3DMULTISAMPLE_NONE, colour_.put(), nullptr))
        && (samples == D3DMULTISAMPLE_NONE
            || SUCCEEDED(device_.CreateRenderTarget(width, height, shape.format, D3DMULTISAMPLE_NONE, 0, 1,
                resolve_.put(), nullptr)))
        && (!shape.depthAndStencil
            || SUCCEEDED(device_.CreateDepthStencilSurface(width, height, D3DFMT_D24S8, samples, 0, 0,
                depthStencil_.put(), nullptr)));
    // A partly made set is dropped, so isValid, which looks at colour_ alone, is false after a
    // failure.
    if (!made) {
        releaseAll();
        return Configured::failed;
    }
    shape_ = shape;
    return Configured::remade;
}

bool TargetBufferSetD3D9::bind()
{
    if (!colour_)
        return false;
    const bool colour = SUCCEEDED(device_.SetRenderTarget(0, colour_.get()));
    // A null surface here unbinds the depth-stencil surface of an earlier target, which might not
    // fit this one.
    const bool depth = SUCCEEDED(device_.SetDepthStencilSurface(depthStencil_.get()));
    return colour && depth;
}

bool TargetBufferSetD3D9::stretch(IDirect3DSurface9& destination)
{
    // The linear filter is tried only when the device refuses the point filter.
    return SUCCEEDED(device_.StretchRect(colour_.get(), nullptr, &destination, nullptr, D3DTEXF_POINT))
        || SUCCEEDED(device_.StretchRect(colour_.get(), nullptr, &destination, nullptr, D3DTEXF_LINEAR));
}

IDirect3DSurface9* TargetBufferSetD3D9::resolved()
{
    if (!resolve_)
        return colour_.get();
    return stretch(*resolve_.get()) ? resolve_.get() : nullptr;
}

bool TargetBufferSetD3D9::copyIntoLevel(IDirect3DSurface9& level)
{
    D3DSURFACE_DESC desc{};
    if (!colour_ || FAILED(level.GetDesc(&desc)))
        return false;
    // The device can stretch into a render target, scaling if the sizes differ. If the level is
    // the colour surface itself, it already holds the pixels.
    if (desc.Usage & D3DUSAGE_RENDERTARGET)
        return &level == colour_.get() || stretch(level);
    IDirect3DSurface9* source = resolved();
    const std::uint32_t bytesPerPixel = targetBytesPerPixel(shape_.format);
    // The rows below are copied byte for byte, so the formats must match exactly.
    if (!source || desc.Format != shape_.format || bytesPerPixel == 0)
        return false;
    // Holds the result of the inner write, which the callback cannot return; `copied` reports only
    // the outer read.
    bool read = false;
    const bool copied = ReadLockableTarget(device_, *source, [&](const SurfaceRows& from) {
        read = WriteSurface(device_, level, [&](const SurfaceRows& to) {
            // Only the top left overlap is copied, without scaling: a 256 x 256 target and a 128 x
            // 64 level at 4 bytes a pixel give 64 rows of 512 bytes.
            const std::uint32_t rows = std::min(from.height, to.height);
            const std::size_t rowBytes = std::size_t(std::min(from.width, to.width)) * bytesPerPixel;
            for (std::uint32_t y = 0; y < rows; ++y)
                std::memcpy(to.bits + y * to.pitch, from.bits + y * from.pitch, rowBytes);
        });
    });
    return copied && read;
}

bool TargetBufferSetD3D9::copyIntoTexture(IDirect3DTexture9& texture)
{
    DeviceReference<IDirect3DSurface9> level;
    return SUCCEEDED(texture.GetSurfaceLevel(0, level.put())) && copyIntoLevel(*level.get());
}

bool TargetBufferSetD3D9::copyIntoCubeFace(IDirect3DCubeTexture9& texture, D3DCUBEMAP_FACES face)
{
    DeviceReference<IDirect3DSurface9> level;
    return SUCCEEDED(texture.GetCubeMapSurface(face, 0, level.put())) && copyIntoLevel(*level.get());
}

bool TargetBufferSetD3D9::copyOpaquePixels(const CanvasPixels& canvas)
{
    if (!canvas.pixels || canvas.width <= 0 || canvas.height <= 0)
        return false;
    IDirect3DSurface9* source = colour_ ? resolved() : nullptr;
    bool copied = false;
    const bool read = source && ReadLockableTarget(device_, *source, [&](const SurfaceRows& from) {
        CopyTargetToCanvas(shape_.format, from.bits, from.pitch, from.width, from.height, canvas);
        copied = true;
    });
    // Runs when there is no source or its rows could not be read, so the canvas still ends up
    // opaque although the result is false.
    if (!copied)
        CopyTargetToCanvas(shape_.format, nullptr, 0, 0, 0, canvas);
    return read;
}

}
