// Drawing the layers, routing presses and drags to their trackers, and repainting on request.
#include "toolkit/kirn/trackview/QELPlatformView.h"

#include "toolkit/kirn/trackview/TrackerCapture.h"

#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/vellam/Vellam.h"

namespace kirn::trackview {

using qelcore::geom::PointF;
using qelcore::geom::RectF;
using qelui::datatransfer::DropPhase;
using qelui::datatransfer::OSReceiveData;
using qelui::ui::MouseEvent;
using qelui::ui::UI_Node;
using qelui::ui::UI_NodeP;

// A drag of data over the view, from entering to the drop or leaving.
struct QELPlatformView::Drag {
    // The tracker is declared after dragDrop and so is destroyed before it, while the interface it
    // was given still exists.
    explicit Drag(int32_t allowedEffects) : dragDrop(allowedEffects) {}
    TrackerDragAndDropInterface dragDrop;
    std::unique_ptr<Tracker> tracker;
};

namespace {

// Draws one layer on a context of its own, leaving the surface's state as it found it.
void DrawLayer(Overlay& overlay, qelui::vellam::Vellam& context, const RectF& bounds)
{
    qelui::vellam::SurfaceInterface* surface = context.GetSurface();
    // Taken before the push, so the loop below undoes that push and whatever the layer left
    // behind: from depth 2, a layer that leaves two extra states ends at 5, and three pops return
    // to 2.
    const int32_t depth = surface->GetStateStackDepth();
    surface->PushStateStack();
    qelui::vellam::Vellam layer(context.GetSupplier(), surface);
    overlay.DoImageRect(bounds, layer, qelui::ui::Theme::Get());
    while (surface->GetStateStackDepth() > depth)
        surface->PopStateStack();
}

}

QELPlatformView::QELPlatformView(const RectF& dataArea) : trackView_(std::make_unique<TrackView>(this, dataArea))
{
    // The function captures this, so the destructor must take it back before anything else goes.
    qelui::datatransfer::SetDropFunction(
        this, [this](UI_Node*, DropPhase phase, const OSReceiveData* data, const PointF& point, int32_t allowed) {
            return Drop(phase, data, point, allowed);
        });
}

QELPlatformView::~QELPlatformView()
{
    // The order matters: first no more drags can arrive, then the running drag goes with its
    // tracker, and last the overlays that trackers come from. The track view is reset here, in the
    // body, while GetViewBounds can still be called on this object.
    qelui::datatransfer::SetDropFunction(this, nullptr);
    drag_.reset();
    trackView_.reset();
}

void QELPlatformView::InvalidateData(const RectF& dataRect)
{
    owesPaint_ = true;
    // Rounding outwards keeps pixels that the rectangle covers only in part inside the repainted
    // area.
    const qelcore::geom::Rect32 area = qelcore::geom::RoundOutwards(trackView_->DataToLocal(dataRect));
    UI_Invalidate(&area);
}

void QELPlatformView::UpdateNow()
{
    if (!owesPaint_)
        return;
    UI_UpdateNow();
    // Cleared here too, so the debt ends even when UI_UpdateNow did not lead to UI_Draw.
    owesPaint_ = false;
}

void QELPlatformView::UI_Draw(qelui::vellam::Vellam& context)
{
    // Cleared before the layers draw, so that this function does not wipe out a repaint a layer
    // asks for while drawing.
    owesPaint_ = false;
    if (context.GetSurface()) {
        const RectF bounds = GetViewBounds();
        const TrackView::OverlayList& overlays = trackView_->Overlays();
        for (size_t index = 0; index < overlays.size(); ++index) {
            if (overlays[index]->IsDrawing())
                DrawLayer(*overlays[index], context, bounds);
        }
    }
    UI_Node::UI_Draw(context);
}

template <typename Ask>
bool QELPlatformView::AskLayers(Ask&& ask) const
{
    // The last overlay is drawn on top, so the walk goes from the end: with three layers it asks
    // 2, 1, 0. An answer may remove layers, so the size is read again each time; if layer 2 leaves
    // only one, index 1 is skipped and 0 is asked.
    const TrackView::OverlayList& overlays = trackView_->Overlays();
    for (size_t index = overlays.size(); index-- > 0;) {
        if (index < overlays.size() && overlays[index]->TakesEvents() && ask(*overlays[index]))
            return true;
    }
    return false;
}

std::unique_ptr<Tracker> QELPlatformView::AcquireTracker(const PointF& point, TrackerDragAndDropInterface* dragDrop)
{
    std::unique_ptr<Tracker> tracker;
    // A drag passes over layers that do not want drag and drop events; a mouse press, with a null
    // dragDrop, asks each layer that takes events. The search stops at the first tracker, so lower
    // layers are not asked.
    AskLayers([&](Overlay& overlay) {
        if (!dragDrop || overlay.DoWantsDragDropEvents())
            tracker = overlay.DoAcquireTracker(point, dragDrop != nullptr, dragDrop);
        return tracker != nullptr;
    });
    return tracker;
}

bool QELPlatformView::UI_DoMouseEvent(UI_Node* target, MouseEvent& event)
{
    if (event.GetAction() != qelui::ui::kMouseAction_Down)
        return UI_Node::UI_DoMouseEvent(target, event);
    // Holds a reference to the view while layers run their handlers, and hands it on to the
    // capture.
    const UI_NodeP held(this);
    const PointF point = event.GetPosition();
    const uint8_t modifiers = event.GetModKey();
    // A refused request falls through to the next test: a left press with click count 2 that no
    // layer takes as a double click can still start a tracker, and what nobody takes goes to the
    // base node.
    if (event.GetButton() == qelui::ui::kMouseButton_Right &&
        AskLayers([&](Overlay& overlay) { return overlay.DoContextMenu(point, this); }))
        return true;
    if (event.GetClickCount() >= 2 &&
        AskLayers([&](Overlay& overlay) { return overlay.DoDoubleClick(modifiers, point); }))
        return true;
    if (event.GetButton() == qelui::ui::kMouseButton_Left) {
        if (std::unique_ptr<Tracker> tracker = AcquireTracker(point, nullptr)) {
            qelui::ui::UI_NodeManager::Get()->BeginInputCapture(new TrackerCapture(held, event, std::move(tracker)));
            return true;
        }
    }
    return UI_Node::UI_DoMouseEvent(target, event);
}

void QELPlatformView::UI_SizeChanged(const RectF& bounds)
{
    // The base goes first; then each layer hears the new bounds, even a disabled one.
    UI_Node::UI_SizeChanged(bounds);
    const TrackView::OverlayList& overlays = trackView_->Overlays();
    for (size_t index = 0; index < overlays.size(); ++index)
        overlays[index]->DoViewPortResized(bounds);
}

int32_t QELPlatformView::Drop(DropPhase phase, const OSReceiveData* data, const PointF& point, int32_t allowedEffects)
{
    using namespace qelui::datatransfer;
    const UI_NodeP held(this);
    // An Over without a running drag counts as entering, so a drag whose Enter was not seen still
    // gets its tracker. A Leave or Drop without one has nothing to end.
    const bool entering = phase == kDropPhase_Enter || (!drag_ && phase == kDropPhase_Over);
    if (entering)
        drag_ = std::make_unique<Drag>(allowedEffects);
    else if (!drag_)
        return kDropEffect_None;
    Drag& drag = *drag_;
    // The data is lent for this call only and taken back below, since the Drag lives on between
    // phases.
    drag.dragDrop.SetReceiveData(data);
    if (entering) {
        // Layers are asked only on entering. When none gives a tracker, the Drag stays without
        // one, and later phases answer kDropEffect_None without asking again.
        drag.tracker = AcquireTracker(point, &drag.dragDrop);
        if (drag.tracker)
            drag.tracker->BeginTracking(0, point);
    } else if (drag.tracker && phase == kDropPhase_Over) {
        drag.tracker->ContinueTracking(0, point);
    } else if (drag.tracker) {
        drag.tracker->EndTracking(0, point, phase == kDropPhase_Drop);
    }
    drag.dragDrop.SetReceiveData(nullptr);
    // Read before the reset below, which destroys dragDrop along with the tracker.
    const int32_t effect = drag.tracker ? drag.dragDrop.GetDropEffect() : kDropEffect_None;
    if (phase == kDropPhase_Leave || phase == kDropPhase_Drop)
        drag_.reset();
    return effect;
}

}
