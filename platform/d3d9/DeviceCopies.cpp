// The software device's copies between surfaces and its clear, each refused where Direct3D 9 refuses it.
#include "platform/d3d9/Device.h"
#include "platform/d3d9/ImageCopies.h"
#include "platform/d3d9/pipeline/DrawThreads.h"

#include <algorithm>

namespace d3d9sw {

namespace {

// Moves pixels between surfaces and clears the bound targets. Each operation flushes the held-back
// draws, matches the surfaces to this device, checks pool, format, size and lock state as its own
// rules need, and only then touches the images. Before the pixel work an image is either settled,
// when old contents may still be read, or marked as overwritten, when every byte is about to be
// replaced. The readback and the clear split their rows into bands, and the lambdas they pass work
// only on the rows they are given.
bool multisampled(const Surface& surface) { return surface.desc().MultiSampleType != D3DMULTISAMPLE_NONE; }

// Compares extents and not positions: {0,0,16,16} and {8,8,24,24} count as the same size.
bool sameSize(const RECT& a, const RECT& b)
{
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

// StretchRect copies between render targets (standalone or texture levels), which are never compressed and
// always in the default pool.
bool stretchable(const Surface& surface) { return surface.desc().Pool == D3DPOOL_DEFAULT && surface.isRenderTarget(); }

// A copy onto all of `image` writes every byte; onto part of it, the rest must read as zeroes.
void settleUnlessWhole(Image& image, const RECT& to)
{
    // The rectangle must already be resolved against the image. For a 64 by 64 image, {0,0,64,64}
    // takes the overwrite path, while {0,0,64,32} settles it because the lower half keeps its
    // contents.
    if (to.left == 0 && to.top == 0 && std::uint32_t(to.right) == image.width() &&
        std::uint32_t(to.bottom) == image.height())
        image.overwrite();
    else
        image.settle();
}

}

// Copies without scaling from system memory to the default pool. A null source rectangle or
// destination point goes through the same resolving as a given one, with the point taken as the
// origin.
HRESULT Device::UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                              IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint)
{
    logCall("UpdateSurface", pSourceSurface, pSourceRect, pDestinationSurface, pDestPoint);
    // Comes before the checks, so a refused call flushes too; a draw still held back could
    // otherwise read or write these images after the copy.
    draws_.flush();
    Surface* src = ours<Surface>(pSourceSurface);
    Surface* dst = ours<Surface>(pDestinationSurface);
    if (!src || !dst || src == dst || src->desc().Pool != D3DPOOL_SYSTEMMEM || dst->desc().Pool != D3DPOOL_DEFAULT ||
        src->desc().Format != dst->desc().Format || multisampled(*src) || multisampled(*dst) ||
        src->isLocked() || dst->isLocked())
        return D3DERR_INVALIDCALL;
    RECT from;
    RECT to;
    if (!resolveRect(pSourceRect, src->desc(), from))
        return D3DERR_INVALIDCALL;
    const POINT at = pDestPoint ? *pDestPoint : POINT{0, 0};
    // The destination takes its size from the source: from {8,8,24,24} placed at (4,0) gives
    // {4,0,20,16}, which must then pass the destination's own bounds check.
    const RECT wanted = {at.x, at.y, at.x + (from.right - from.left), at.y + (from.bottom - from.top)};
    if (!resolveRect(&wanted, dst->desc(), to))
        return D3DERR_INVALIDCALL;
    src->image().settle();
    settleUnlessWhole(dst->image(), to);
    copyRect(src->image(), from, dst->image(), to.left, to.top);
    return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface)
{
    logCall("GetRenderTargetData", pRenderTarget, pDestSurface);
    draws_.flush();
    Surface* src = ours<Surface>(pRenderTarget);
    Surface* dst = ours<Surface>(pDestSurface);
    if (!src || !dst || !src->isRenderTarget() || multisampled(*src) || dst->desc().Pool != D3DPOOL_SYSTEMMEM ||
        src->desc().Format != dst->desc().Format || src->desc().Width != dst->desc().Width ||
        src->desc().Height != dst->desc().Height || src->isLocked() || dst->isLocked())
        return D3DERR_INVALIDCALL;
    src->image().settle();
    // Sizes are equal and every row is copied, so nothing of the old destination survives and it
    // need not be settled.
    dst->image().overwrite();
    const auto width = LONG(src->desc().Width);
    // Each band copies its rows to the same rows of the destination, so bands write separate
    // memory and need no order between them.
    forRowBands(src->desc().Height, [&](std::uint32_t top, std::uint32_t bottom) {
        copyRect(src->image(), {0, LONG(top), width, LONG(bottom)}, dst->image(), 0, LONG(top));
    });
    return D3D_OK;
}

HRESULT Device::StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                            IDirect3DSurface9* pDestSurface, const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter)
{
    logCall("StretchRect", pSourceSurface, pSourceRect, pDestSurface, pDestRect, Filter);
    draws_.flush();
    Surface* src = ours<Surface>(pSourceSurface);
    Surface* dst = ours<Surface>(pDestSurface);
    // Filters above linear are refused, which leaves none, point and linear. Copying a surface
    // onto itself is refused as well.
    if (!src || !dst || src == dst || Filter > D3DTEXF_LINEAR || !stretchable(*src) ||
        !stretchable(*dst) || src->isLocked() || dst->isLocked())
        return D3DERR_INVALIDCALL;
    RECT from;
    RECT to;
    if (!resolveRect(pSourceRect, src->desc(), from) || !resolveRect(pDestRect, dst->desc(), to))
        return D3DERR_INVALIDCALL;
    // A multisampled destination takes no scaling; a multisampled source is resolved by the copy.
    if (multisampled(*dst) && !sameSize(from, to))
        return D3DERR_INVALIDCALL;
    // Settling follows the last check, so a refused call leaves both images as they were.
    src->image().settle();
    dst->image().settle();
    stretchRect(src->image(), from, dst->image(), to, Filter);
    return D3D_OK;
}

HRESULT Device::Clear(DWORD Count, const RECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil)
{
    logCall("Clear", Count, pRects, Flags, Color, Z, Stencil);
    draws_.flush();
    const DWORD depthFlags = D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    Surface* target = state_.renderTarget.get();
    Surface* depth = state_.depthStencil.get();
    // Only whole-target clears: every channel, no viewport, scissor or write mask applies.
    if (Count != 0 || pRects || Flags == 0 || (Flags & ~(D3DCLEAR_TARGET | depthFlags)) != 0 || !target ||
        ((Flags & depthFlags) != 0 && !depth))
        return D3DERR_INVALIDCALL;
    Image* colour = Flags & D3DCLEAR_TARGET ? &target->image() : nullptr;
    Image* depthStencil = Flags & depthFlags ? &depth->image() : nullptr;
    if (colour)
        colour->overwrite();
    // Depth and stencil share one image. Clearing both replaces all of it, but clearing one must
    // keep the other, so the image is settled first.
    if (depthStencil && (Flags & depthFlags) == depthFlags)
        depthStencil->overwrite();
    else if (depthStencil)
        depthStencil->settle();
    // The two images may differ in height, so the bands cover the taller and each fill is cut to
    // its own image. With a colour height of 480 and a depth height of 512, a band of rows 448 to
    // 512 fills colour only up to 480.
    const std::uint32_t height = std::max(colour ? colour->height() : 0, depthStencil ? depthStencil->height() : 0);
    forRowBands(height, [&](std::uint32_t top, std::uint32_t bottom) {
        if (colour)
            fillColour(*colour, Color, {top, std::min(bottom, colour->height())});
        if (depthStencil)
            fillDepthStencil(*depthStencil, Flags, Z, Stencil, {top, std::min(bottom, depthStencil->height())});
    });
    return D3D_OK;
}

}
