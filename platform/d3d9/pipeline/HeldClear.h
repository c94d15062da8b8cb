// A whole clear of the render target, its depth-stencil surface or both, held back with the draws that follow it so
// that each band of rows is cleared just before it is drawn.
#pragma once

#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <vector>

namespace d3d9sw {

class DeviceObject;
class Image;
class Surface;

struct ClearValues {
    DWORD flags;  // D3DCLEAR_TARGET, D3DCLEAR_ZBUFFER, D3DCLEAR_STENCIL
    D3DCOLOR colour;
    float z;
    DWORD stencil;
};

class HeldClear {
public:
    // Clears what `values.flags` names of the target and of `depth` (null when no depth or stencil is cleared),
    // holding both surfaces until it is done.
    HeldClear(Surface& target, Surface* depth, const ClearValues& values);
    ~HeldClear();
    HeldClear(const HeldClear&) = delete;
    HeldClear& operator=(const HeldClear&) = delete;

    // The images it writes: the colour one, then the depth-stencil one; either may be null.
    Image* colour() const { return colour_; }
    Image* depthStencil() const { return depthStencil_; }
    // Rows past both images' heights are left alone.
    std::uint32_t height() const;
    // Rows top to bottom (excluded) of both images; `cached` for rows drawn next.
    void clearRows(std::uint32_t top, std::uint32_t bottom, bool cached) const;
    // Rows top to bottom in bands on the draw threads, past the caches.
    void clearInBands(std::uint32_t top, std::uint32_t bottom) const;

private:
    Image* colour_ = nullptr;
    Image* depthStencil_ = nullptr;
    ClearValues values_;
    std::vector<DeviceObject*> held_;
};

}
