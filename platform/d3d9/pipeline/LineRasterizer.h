// Aliased lines by the diamond-exit rule: a pixel is drawn when the line leaves its diamond.
#pragma once

#include "platform/d3d9/pipeline/Rasterizer.h"

#include <cstdlib>

namespace d3d9sw {

// Calls pixel(x, y) for every pixel of the line from `from` to `to` inside `clip`. Along the major axis a pixel is
// drawn when its centre lies strictly between the points shifted half a pixel back along the line's direction; the
// minor coordinate is the line's at that centre, rounded to the nearest pixel.
template <class PixelFunction>
void rasterizeLine(const FixedPoint& from, const FixedPoint& to, const PixelRect& clip, PixelFunction&& pixel)
{
    const std::int64_t dx = to.x - from.x;
    const std::int64_t dy = to.y - from.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major0 = xMajor ? from.x : from.y;
    const std::int64_t minor0 = xMajor ? from.y : from.x;
    const std::int64_t dMajor = xMajor ? dx : dy;
    const std::int64_t dMinor = xMajor ? dy : dx;
    if (dMajor == 0)
        return;
    const std::int64_t step = dMajor > 0 ? 1 : -1;
    const std::int64_t half = kSubpixels / 2;
    // Centres c (in pixels) with (c * 256 - (major0 - step * half)) * step > 0 and below the end likewise.
    const std::int64_t start = major0 - step * half;
    const std::int64_t end = major0 + dMajor - step * half;
    const std::int64_t first = step > 0 ? (start >> kSubpixelBits) + 1 : ((start - 1) >> kSubpixelBits);
    for (std::int64_t c = first; (c * kSubpixels - end) * step < 0; c += step) {
        const std::int64_t offset = c * kSubpixels - major0;
        // The minor coordinate at the centre, rounded half up, by exact integer division.
        const std::int64_t numerator = (minor0 + half) * dMajor + dMinor * offset;
        std::int64_t quotient = numerator / (dMajor * kSubpixels);
        if ((numerator % (dMajor * kSubpixels) != 0) && ((numerator < 0) != (dMajor < 0)))
            --quotient;
        const int x = int(xMajor ? c : quotient);
        const int y = int(xMajor ? quotient : c);
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
            pixel(x, y);
    }
}

}
