// Mip levels rebuilt from level 0.
#include "quelt3d/context3d/MipChain.h"

#include "quelt3d/context3d/BoxDownsample.h"
#include "quelt3d/context3d/DeviceReference.h"
#include "quelt3d/context3d/SurfaceTransfer.h"

namespace quelt3d::Context3D {

namespace {

// Fills levels 1 and up of a texture, each from the level before it, so the levels must be built
// in ascending order. eachLevel fetches each pair of surfaces and hands it to a step, which is
// either a StretchRect or downsample's read, halve and write. The first step to fail ends the
// walk, and later levels are not touched.
bool downsample(IDirect3DDevice9& device, IDirect3DSurface9& from, IDirect3DSurface9& to)
{
    D3DSURFACE_DESC desc{};
    if (FAILED(from.GetDesc(&desc)) || desc.Format != D3DFMT_A8R8G8B8)
        return false;
    context3d::LevelPixels pixels;
    // The write starts only after the read has succeeded, since halveInto works from the pixels
    // the read callback stored.
    return ReadSurface(device, from,
               [&](const SurfaceRows& rows) { pixels = {rows.bits, rows.pitch, rows.width, rows.height}; })
        && WriteSurface(device, to,
            [&](const SurfaceRows& rows) { pixels.halveInto(rows.bits, rows.pitch, rows.width, rows.height); });
}

template <class Step>
bool eachLevel(std::uint32_t levels, const LevelSurface& surfaceOf, Step step)
{
    for (std::uint32_t level = 1; level < levels; ++level) {
        DeviceReference<IDirect3DSurface9> from;
        DeviceReference<IDirect3DSurface9> to;
        *from.put() = surfaceOf(level - 1);
        *to.put() = surfaceOf(level);
        if (!from || !to || !step(*from.get(), *to.get()))
            return false;
    }
    // Also reached with 0 or 1 levels, where there is nothing to rebuild.
    return true;
}

}

bool RebuildMipsByCopies(IDirect3DDevice9& device, std::uint32_t levels, const LevelSurface& surfaceOf)
{
    return eachLevel(levels, surfaceOf, [&](IDirect3DSurface9& from, IDirect3DSurface9& to) {
        return SUCCEEDED(device.StretchRect(&from, nullptr, &to, nullptr, D3DTEXF_POINT));
    });
}

bool RebuildMipsInSoftware(IDirect3DDevice9& device, std::uint32_t levels, const LevelSurface& surfaceOf)
{
    return eachLevel(levels, surfaceOf,
        [&](IDirect3DSurface9& from, IDirect3DSurface9& to) { return downsample(device, from, to); });
}

}
