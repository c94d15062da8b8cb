// The toolkit node that shows a track view: it draws the overlays in order, hands presses and drags to the layers'
// trackers and repaints parts of the data on request.
#pragma once

#include "toolkit/kirn/trackview/PlatformView.h"
#include "toolkit/kirn/trackview/TrackView.h"
#include "toolkit/kirn/trackview/TrackerDragAndDropInterface.h"

#include "toolkit/qelui/ui/UI_Node.h"

#include <memory>

namespace kirn::trackview {

class QELPlatformView : public qelui::ui::UI_Node, public PlatformView {
public:
    explicit QELPlatformView(const qelcore::geom::RectF& dataArea = {});
    ~QELPlatformView() override;

    TrackView& GetTrackView() const { return *trackView_; }
    qelcore::geom::RectF GetViewBounds() const override { return UI_GetLocalRectF(false); }

    // Marks the part of the view that shows the data rectangle for repainting.
    void InvalidateData(const qelcore::geom::RectF& dataRect);
    // Paints what the view owes at once; nothing when it owes nothing.
    void UpdateNow();
    bool OwesPaint() const { return owesPaint_; }

    void UI_Draw(qelui::vellam::Vellam& context) override;
    // Right presses ask the layers for a context menu, double presses for a double click, left presses for a
    // tracker, top layer first; the first tracker given is fed through a capture until the release.
    bool UI_DoMouseEvent(qelui::ui::UI_Node* target, qelui::ui::MouseEvent& event) override;
    void UI_SizeChanged(const qelcore::geom::RectF& bounds) override;

private:
    struct Drag;

    // Asks the layers that take events, top first, until one answers true.
    template <typename Ask>
    bool AskLayers(Ask&& ask) const;
    std::unique_ptr<Tracker> AcquireTracker(const qelcore::geom::PointF& point, TrackerDragAndDropInterface* dragDrop);
    int32_t Drop(qelui::datatransfer::DropPhase phase, const qelui::datatransfer::OSReceiveData* data,
                 const qelcore::geom::PointF& point, int32_t allowedEffects);

    std::unique_ptr<TrackView> trackView_;
    std::unique_ptr<Drag> drag_;
    bool owesPaint_ = false;
};

}
