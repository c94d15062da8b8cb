// The base tracker and base overlay.
#include "toolkit/kirn/trackview/Tracker.h"

#include "toolkit/kirn/trackview/Overlay.h"
#include "toolkit/kirn/trackview/PlatformView.h"
#include "toolkit/kirn/trackview/TrackView.h"

namespace kirn::trackview {

// Answers the base scroll question from the platform view's bounds: with scrolling off or no
// platform view it is false, whatever the point.
Tracker::~Tracker() = default;

bool Tracker::ScrollIfNeeded(const qelcore::geom::PointF& point)
{
    const PlatformView* view = view_.GetPlatformView();
    return scrolls_ && view && !view->GetViewBounds().Contains(point);
}

Overlay::~Overlay() = default;

}
