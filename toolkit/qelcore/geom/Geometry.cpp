// Geometry helpers.
#include "toolkit/qelcore/geom/Geometry.h"

#include <cmath>

namespace qelcore::geom {

// Turns floating-point geometry into whole pixels. Coordinates are clamped before the cast, since
// casting NaN or an out-of-range double to int32_t is undefined.
int32_t ClampToPixels(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, -static_cast<double>(kPixelLimit), static_cast<double>(kPixelLimit)));
}

Rect32 RoundOutwards(const RectF& rect)
{
    const double left = rect.left, top = rect.top;
    // Summed as doubles: left 16777216 and width 1 make 16777217, which a float cannot hold.
    const double right = left + static_cast<double>(rect.width), bottom = top + static_cast<double>(rect.height);
    if (std::isnan(right) || std::isnan(bottom) || !(right > left) || !(bottom > top))
        return {ClampToPixels(std::floor(left)), ClampToPixels(std::floor(top)), 0, 0};
    const int32_t l = ClampToPixels(std::floor(left)), t = ClampToPixels(std::floor(top));
    // Left 0.5 and width 1 give the edges 0 and 2, so the width becomes 2. Two clamped edges
    // differ by at most 2^31 - 2, which still fits.
    return {l, t, ClampToPixels(std::ceil(right)) - l, ClampToPixels(std::ceil(bottom)) - t};
}

Rect32 RoundToNearest(const RectF& rect)
{
    const auto nearest = [](float value) { return ClampToPixels(std::round(static_cast<double>(value))); };
    return {nearest(rect.left), nearest(rect.top), std::max(nearest(rect.width), 0), std::max(nearest(rect.height), 0)};
}

}
