// The views of a built dialog as the layout solver sees them.
#include "toolkit/qeltollusarn/SarnPlaceables.h"

#include "toolkit/qelui/controls/UI_TextControlBase.h"
#include "toolkit/qelui/ui/UI_Dialog.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <cmath>

namespace qeltollusarn {
namespace {

using morvane::kHorizontal;
using morvane::kVertical;
using qelui::ui::PointF;
using qelui::ui::RectF;

// An edit field's size when the description gives none.
constexpr float kEditWidth = 150;
constexpr float kEditHeight = 22;

// Rounds up so that the content still fits, and clamps before the cast to stay in the range that
// options keep to: 41.2 gives 42, -3 gives 0. A NaN gives 100000, since fmin returns its other
// argument.
std::int32_t Pixels(float length)
{
    return static_cast<std::int32_t>(std::ceil(std::fmax(0.0f, std::fmin(length, 100000.0f))));
}

}

// Without a draw supplier there is nothing to measure with, and the size is 0 by 0. An edit field
// needs no supplier, as its size is fixed.
PointF ControlPlaceable::Measure() const
{
    if (kind_ == ViewKind::Edit)
        return PointF(kEditWidth, kEditHeight);
    qelui::vellam::SupplierInterface* supplier = node_->UI_GetDrawSupplier();
    if (!supplier)
        return PointF(0, 0);
    qelui::vellam::Vellam context(supplier, nullptr);
    return node_->UI_GetRecommendedSize(context);
}

void ControlPlaceable::MeasureExtents(morvane::Extents& extents)
{
    // Starts again from the described extents on each call, so an earlier measurement does not
    // linger.
    extents = given_;
    morvane::SliceExtents& horizontal = extents.slices[kHorizontal];
    morvane::SliceExtents& vertical = extents.slices[kVertical];
    // Measures only when a length is open, and fills only that one. With w=120 and no height, a
    // measured 90 by 17.3 becomes 120 by 18. The lengths must be settled before the guides, which
    // are computed from them.
    if (horizontal.length == 0 || vertical.length == 0) {
        const PointF size = Measure();
        if (horizontal.length == 0)
            horizontal.length = Pixels(size.x);
        if (vertical.length == 0)
            vertical.length = Pixels(size.y);
    }
    // A label aligns on its right end, the fields it names on their left.
    if (horizontal.guides.empty() && kind_ == ViewKind::Label)
        horizontal.guides = {horizontal.length};
    else if (horizontal.guides.empty() && (kind_ == ViewKind::Edit || kind_ == ViewKind::Checkbox))
        horizontal.guides = {0};
    // Controls side by side share the baseline of their text.
    if (vertical.guides.empty())
        if (const std::optional<std::int32_t> baseline = Baseline(vertical.length))
            vertical.guides = {*baseline};
}

std::optional<std::int32_t> ControlPlaceable::Baseline(std::int32_t height) const
{
    // The cast gives null for a control that is not a text control, which then gets no baseline
    // guide.
    const auto* text = dynamic_cast<const qelui::controls::UI_TextControlBase*>(node_.get());
    qelui::vellam::SupplierInterface* supplier = node_->UI_GetDrawSupplier();
    if (!text || !supplier)
        return std::nullopt;
    const float baseline = text->GetTextBaseline(*supplier, static_cast<float>(height));
    // Written as a negated range test so that a NaN is rejected too. What passes lies between 0
    // and the height, and rounding keeps it there: 15.6 in a height of 22 becomes 16.
    if (!(baseline >= 0 && baseline <= static_cast<float>(height)))
        return std::nullopt;
    return static_cast<std::int32_t>(std::lround(baseline));
}

void ControlPlaceable::ApplyPlacement(const morvane::SlicePlacement& horizontal, const morvane::SlicePlacement& vertical)
{
    // The solved position can be used as it is, because the controls are direct children of the
    // container, which WindowPlaceable puts at the window's origin.
    node_->UI_SetLocalRectF(RectF(static_cast<float>(horizontal.position), static_cast<float>(vertical.position),
                                  static_cast<float>(horizontal.length), static_cast<float>(vertical.length)));
}

void WindowPlaceable::ApplyPlacement(const morvane::SlicePlacement& horizontal, const morvane::SlicePlacement& vertical)
{
    // Only the solved lengths are used; the position comes from the current frame. A window at
    // left 100 and 300 wide that shrinks to 200 moves to 100 + (300 - 200) / 2 = 150.
    const RectF frame = dialog_.UI_GetLocalRectF(true);
    const float width = static_cast<float>(horizontal.length);
    const float height = static_cast<float>(vertical.length);
    // The window keeps its centre.
    dialog_.UI_SetLocalRectF(RectF(std::round(frame.left + (frame.width - width) / 2),
                                   std::round(frame.top + (frame.height - height) / 2), width, height));
    // The container covers the window from 0, 0, so that the controls' coordinates count from
    // there.
    if (qelui::ui::UI_Node* container = dialog_.GetContainer())
        container->UI_SetLocalRectF(RectF(0, 0, width, height));
}

}
