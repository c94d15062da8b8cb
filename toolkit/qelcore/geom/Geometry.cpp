// Geometry helpers.
#include "toolkit/qelcore/geom/Geometry.h"

#include <cmath>

namespace qelcore::geom {

Rect32 RoundOutwards(const RectF& rect)
{
    const auto left = static_cast<int32_t>(std::floor(rect.left));
    const auto top = static_cast<int32_t>(std::floor(rect.top));
    const auto right = static_cast<int32_t>(std::ceil(rect.left + rect.width));
    const auto bottom = static_cast<int32_t>(std::ceil(rect.top + rect.height));
    return {left, top, right - left, bottom - top};
}

}
