// The data-to-view mapping and the overlay layers.
#include "toolkit/kirn/trackview/TrackView.h"

#include "toolkit/kirn/trackview/PlatformView.h"

#include <algorithm>

namespace kirn::trackview {

using qelcore::geom::PointF;
using qelcore::geom::RectF;

namespace {

// View units per data unit: 200 across the view for 50 of data gives 4. A zero or negative data
// extent gives 1, which avoids the division.
float Scale(float local, float data)
{
    return data > 0 ? local / data : 1.0f;
}

}

PlatformView::~PlatformView() = default;

TrackView::TrackView(PlatformView* view, const RectF& dataArea) : view_(view), dataArea_(dataArea) {}

// A vector promises no order when it destroys its elements, so the list is emptied by hand.
TrackView::~TrackView()
{
    // Overlays go in reverse order of drawing, each while the view still answers.
    while (!overlays_.empty())
        overlays_.pop_back();
}

PointF TrackView::DataToLocal(const PointF& point) const
{
    const RectF bounds = view_ ? view_->GetViewBounds() : RectF();
    // Each axis scales on its own. With bounds from 10, 200 wide, and data from 100, 50 wide, x =
    // 110 maps to 10 + 10 * 4 = 50.
    return PointF(bounds.left + (point.x - dataArea_.left) * Scale(bounds.width, dataArea_.width),
                  bounds.top + (point.y - dataArea_.top) * Scale(bounds.height, dataArea_.height));
}

RectF TrackView::DataToLocal(const RectF& rect) const
{
    const RectF bounds = view_ ? view_->GetViewBounds() : RectF();
    const PointF origin = DataToLocal(PointF(rect.left, rect.top));
    // Sizes are scaled but not shifted; only the origin carries the offset.
    return RectF(origin.x, origin.y, rect.width * Scale(bounds.width, dataArea_.width),
                 rect.height * Scale(bounds.height, dataArea_.height));
}

Overlay& TrackView::AddOverlay(std::unique_ptr<Overlay> overlay)
{
    // Relies on the list being sorted by layer type and finds the first higher one: among 0, 0, 1
    // a new floating layer lands at index 2. The overlay must not be null.
    const auto above = std::upper_bound(overlays_.begin(), overlays_.end(), overlay->GetLayerType(),
                                        [](Overlay::LayerType layer, const std::unique_ptr<Overlay>& placed) {
                                            return layer < placed->GetLayerType();
                                        });
    return **overlays_.insert(above, std::move(overlay));
}

std::unique_ptr<Overlay> TrackView::RemoveOverlay(const Overlay& overlay)
{
    const auto found = std::find_if(overlays_.begin(), overlays_.end(),
                                    [&](const std::unique_ptr<Overlay>& placed) { return placed.get() == &overlay; });
    if (found == overlays_.end())
        return nullptr;
    // Moved out first, so erase drops only an empty pointer and the caller receives the living
    // overlay.
    std::unique_ptr<Overlay> removed = std::move(*found);
    overlays_.erase(found);
    return removed;
}

}
