// Moving rows of pixels between memory and device surfaces, through a system-memory copy when the surface
// cannot be locked.
#pragma once

#include "platform/d3d9/D3D9.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quelt3d::Context3D {

// A surface's rows as a lock gives them: `rows` rows `pitch` bytes apart.
struct SurfaceRows {
    std::uint8_t* bits;
    std::int64_t pitch;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t rows;  // rows of blocks for block formats
};

// Lets `write` fill the surface's rows; a surface of the default pool is filled through a system-memory
// surface and UpdateSurface. False when a device call fails.
bool WriteSurface(IDirect3DDevice9& device, IDirect3DSurface9& surface,
    const std::function<void(const SurfaceRows&)>& write);

// Lets `read` see the surface's rows; a render target is first copied into system memory. False when a
// device call fails.
bool ReadSurface(IDirect3DDevice9& device, IDirect3DSurface9& surface,
    const std::function<void(const SurfaceRows&)>& read);

// As ReadSurface, for a lockable render target: its rows are read in place, without a copy.
bool ReadLockableTarget(IDirect3DDevice9& device, IDirect3DSurface9& target,
    const std::function<void(const SurfaceRows&)>& read);

}
