// One layer of a track view: it draws a part of the view and may answer the mouse with a tracker.
#pragma once

#include "toolkit/kirn/trackview/Tracker.h"

#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelui/ui/Events.h"

#include <cstdint>
#include <memory>

namespace qelui::ui {
class Theme;
class UI_Node;
}
namespace qelui::vellam {
class Vellam;
}

namespace kirn::trackview {

class TrackerDragAndDropInterface;

class Overlay {
public:
    enum LayerType : int32_t { Overlay_Floating = 0, Overlay_Editing = 1 };
    // Enabled layers draw and take events; "not drawing" ones only take events, "just drawing" ones only draw.
    enum State : int32_t { Overlay_Enabled = 0, Overlay_NotDrawing = 1, Overlay_JustDrawing = 2, Overlay_Disabled = 3 };

    Overlay(LayerType layer, const State& state) : layer_(layer), state_(state) {}
    virtual ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // Draws the part of the view in the rectangle (view coordinates) on a context of its own.
    virtual void DoImageRect(const qelcore::geom::RectF& rect, qelui::vellam::Vellam& context,
                             const qelui::ui::Theme* theme) {}
    virtual bool DoDoubleClick(uint8_t modifiers, const qelcore::geom::PointF& point) { return false; }
    virtual bool DoContextMenu(const qelcore::geom::PointF& point, qelui::ui::UI_Node* node) { return false; }
    // A tracker for a gesture starting at the point: a mouse press, or with the flag a drag of data over the view,
    // whose interface is then given. Null: the layer does not take the gesture.
    virtual std::unique_ptr<Tracker> DoAcquireTracker(const qelcore::geom::PointF& point, bool dragging,
                                                      TrackerDragAndDropInterface* dragDrop)
    {
        return nullptr;
    }
    virtual bool DoKeyEvent(const qelui::ui::KeyboardEvent& event) { return false; }
    virtual bool DoTimerEvent(int32_t timerId) { return false; }
    virtual void DoGainedKeyFocus() {}
    virtual void DoLostKeyFocus() {}
    virtual void DoViewActivation(bool active) {}
    virtual void DoViewPortResized(const qelcore::geom::RectF& bounds) {}
    virtual void MouseExitEvent() {}
    virtual bool DoWantsDragDropEvents() const { return false; }
    virtual void SetState(const State& state) { state_ = state; }

    LayerType GetLayerType() const { return layer_; }
    State GetState() const { return state_; }
    bool IsDrawing() const { return state_ == Overlay_Enabled || state_ == Overlay_JustDrawing; }
    bool TakesEvents() const { return state_ == Overlay_Enabled || state_ == Overlay_NotDrawing; }

private:
    LayerType layer_;
    State state_;
};

}
