// Mip levels rebuilt from level 0.
#include "quelt3d/context3d/MipChain.h"

#include "quelt3d/context3d/BoxDownsample.h"
#include "quelt3d/context3d/DeviceReference.h"
#include "quelt3d/context3d/SurfaceTransfer.h"

#include <algorithm>
#include <vector>

namespace quelt3d::Context3D {

namespace {

bool downsample(IDirect3DDevice9& device, IDirect3DSurface9& from, IDirect3DSurface9& to)
{
    D3DSURFACE_DESC desc{};
    if (FAILED(from.GetDesc(&desc)) || desc.Format != D3DFMT_A8R8G8B8)
        return false;
    std::vector<std::uint8_t> pixels;
    std::size_t pitch = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const bool read = ReadSurface(device, from, [&](const SurfaceRows& rows) {
        pitch = std::size_t(rows.width) * 4;
        width = rows.width;
        height = rows.height;
        pixels.resize(pitch * height);
        for (std::uint32_t y = 0; y < height; ++y)
            std::copy_n(rows.bits + y * rows.pitch, pitch, pixels.data() + y * pitch);
    });
    if (!read)
        return false;
    const context3d::BoxSource source{pixels.data(), pitch, width, height, nullptr};
    return WriteSurface(device, to, [&](const SurfaceRows& rows) {
        context3d::BoxDownsample(source, context3d::boxPixel32, rows.bits, std::size_t(rows.pitch),
            {0, 0, rows.width, rows.height});
    });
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
