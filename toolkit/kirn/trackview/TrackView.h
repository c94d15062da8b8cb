// A track view: a data area mapped onto its platform view, drawn in overlay layers.
#pragma once

#include "toolkit/kirn/trackview/Overlay.h"

#include "toolkit/qelcore/geom/Geometry.h"

#include <memory>
#include <vector>

namespace kirn::trackview {

class PlatformView;

class TrackView {
public:
    using OverlayList = std::vector<std::unique_ptr<Overlay>>;

    // The platform view is borrowed and must outlive the track view (it usually owns it).
    explicit TrackView(PlatformView* view, const qelcore::geom::RectF& dataArea = {});
    ~TrackView();
    TrackView(const TrackView&) = delete;
    TrackView& operator=(const TrackView&) = delete;

    const qelcore::geom::RectF& DataArea() const { return dataArea_; }
    void SetDataArea(const qelcore::geom::RectF& area) { dataArea_ = area; }
    // From data coordinates to the platform view's; an empty data extent maps by translation alone.
    qelcore::geom::PointF DataToLocal(const qelcore::geom::PointF& point) const;
    qelcore::geom::RectF DataToLocal(const qelcore::geom::RectF& rect) const;
    PlatformView* GetPlatformView() const { return view_; }

    // The track view owns its overlays: layers in drawing order, floating below editing, each in the order added.
    Overlay& AddOverlay(std::unique_ptr<Overlay> overlay);
    // Hands the overlay back; null when it is not this view's.
    std::unique_ptr<Overlay> RemoveOverlay(const Overlay& overlay);
    const OverlayList& Overlays() const { return overlays_; }

private:
    PlatformView* view_;
    qelcore::geom::RectF dataArea_;
    OverlayList overlays_;
};

}
