// Rounded rectangles as paths of lines and quarter circles.
#include "toolkit/qelui/utils/DrawUtils.h"

#include "toolkit/qelui/ui/Enumerations.h"

#include <algorithm>

namespace qelui::utils {

namespace {

using qelcore::geom::PointF;
using qelcore::geom::RectF;

// The cubic curve's control distance for a quarter circle, as a share of its radius.
constexpr float kQuarterCircle = 0.5522848f;

// Draws rounded rectangles by building one closed path, clockwise from the top edge, that
// DrawOutline strokes and DrawRoundedFill fills. Each side is a line, and each corner chosen by
// the flags is a cubic curve. Both callers need a supplier and a surface in the context and draw
// nothing without them or for an empty rectangle.
vellam::PathP roundedRect(vellam::SupplierInterface& supplier, const RectF& r, float radius, uint8_t corners)
{
    vellam::PathP path = supplier.NewPath();
    const float most = std::min(r.width, r.height) / 2;
    // A radius above half the shorter side would make corners overlap: a 10 by 4 rectangle with
    // radius 5 gets 2. The inner max keeps the upper bound at 0 or more, as std::clamp needs.
    const float rad = std::clamp(radius, 0.0f, std::max(most, 0.0f));
    const auto radiusOf = [&](uint8_t corner) { return (corners & corner) ? rad : 0.0f; };
    const float tl = radiusOf(ui::kCorner_TopLeft), tr = radiusOf(ui::kCorner_TopRight);
    const float br = radiusOf(ui::kCorner_BottomRight), bl = radiusOf(ui::kCorner_BottomLeft);
    const float k = kQuarterCircle;
    path->MoveTo(PointF(r.left + tl, r.top));
    path->LineTo(PointF(r.Right() - tr, r.top));
    // With right 100, top 0 and radius 10, the curve runs from (90, 0) to (100, 10) with controls
    // near (95.5, 0) and (100, 4.5). At radius 0 the two lines simply meet in the corner.
    if (tr > 0)
        path->BezierTo(PointF(r.Right() - tr + tr * k, r.top), PointF(r.Right(), r.top + tr - tr * k),
                       PointF(r.Right(), r.top + tr));
    path->LineTo(PointF(r.Right(), r.Bottom() - br));
    if (br > 0)
        path->BezierTo(PointF(r.Right(), r.Bottom() - br + br * k), PointF(r.Right() - br + br * k, r.Bottom()),
                       PointF(r.Right() - br, r.Bottom()));
    path->LineTo(PointF(r.left + bl, r.Bottom()));
    if (bl > 0)
        path->BezierTo(PointF(r.left + bl - bl * k, r.Bottom()), PointF(r.left, r.Bottom() - bl + bl * k),
                       PointF(r.left, r.Bottom() - bl));
    path->LineTo(PointF(r.left, r.top + tl));
    if (tl > 0)
        path->BezierTo(PointF(r.left, r.top + tl - tl * k), PointF(r.left + tl - tl * k, r.top), PointF(r.left + tl, r.top));
    path->ClosePath();
    return path;
}

}

void DrawOutline(vellam::Vellam& context, const RectF& rect, const vellam::ColorRGBA& colour, float radius,
                 uint8_t corners, float lineWidth)
{
    vellam::SupplierInterface* supplier = context.GetSupplier();
    vellam::SurfaceInterface* surface = context.GetSurface();
    if (!supplier || !surface || !(lineWidth > 0) || rect.IsEmpty())
        return;
    // A stroke is centred on its path, so half its width is taken off each side: 20 by 10 with
    // line width 2 gives a path of 18 by 8. The radius shrinks by the same half to keep the outer
    // edge at the requested radius; if that goes below 0, roundedRect uses 0.
    const float inset = lineWidth / 2;
    const RectF inner(rect.left + inset, rect.top + inset, rect.width - lineWidth, rect.height - lineWidth);
    const vellam::PenP pen = supplier->NewPen(colour, lineWidth);
    surface->StrokePath(*roundedRect(*supplier, inner, radius - inset, corners), *pen);
}

void DrawRoundedFill(vellam::Vellam& context, const RectF& rect, const vellam::ColorRGBA& colour, float radius,
                     uint8_t corners)
{
    vellam::SupplierInterface* supplier = context.GetSupplier();
    vellam::SurfaceInterface* surface = context.GetSurface();
    if (!supplier || !surface || rect.IsEmpty())
        return;
    // Nothing to round, so no path or brush is needed.
    if (!(radius > 0) || corners == 0)
        return surface->FillRect(rect, colour);
    const vellam::BrushP brush = supplier->NewBrush(colour);
    surface->FillPath(*roundedRect(*supplier, rect, radius, corners), *brush, true);
}

}
