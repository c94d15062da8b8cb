// An overlay implemented by a script object: it draws through the object's "doImageRect" and answers the mouse with
// the functions bound to it.
#pragma once

#include "qellua/ui/LuaBindery.h"
#include "qellua/ui/TrackViewHolder.h"

#include "toolkit/kirn/trackview/Overlay.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qellua::trackview {

struct OverlayProxy;

class LuaBackedOverlay : public kirn::trackview::Overlay, public utility::LuaBindery {
public:
    // Takes over the registry reference of the script object (a table with the overlay's methods).
    LuaBackedOverlay(lua_State* L, int32_t object, LayerType layer, const State& state);
    // Tells the object that the track view is gone ("setTrackView" with the object alone), releases it, ends the
    // track view proxy and the overlay's own proxies.
    ~LuaBackedOverlay() override;

    // Opens the overlay module: its metatable and the global table "qelTrackviewOverlay".
    static void InitLua(lua_State* L);

    void DoImageRect(const qelcore::geom::RectF& rect, qelui::vellam::Vellam& context,
                     const qelui::ui::Theme* theme) override;
    bool DoDoubleClick(uint8_t modifiers, const qelcore::geom::PointF& point) override;
    bool DoContextMenu(const qelcore::geom::PointF& point, qelui::ui::UI_Node* node) override;
    std::unique_ptr<kirn::trackview::Tracker> DoAcquireTracker(
        const qelcore::geom::PointF& point, bool dragging,
        kirn::trackview::TrackerDragAndDropInterface* dragDrop) override;
    bool DoWantsDragDropEvents() const override { return wantsDragDrop_; }

    // With a view, a new track view proxy (the one before dies) handed to the object's "setTrackView"; without,
    // "setTrackView" with the object alone, the proxy kept.
    void SetTrackView(kirn::trackview::TrackView* view);
    void SetWantsDragDropEvents(bool wants) { wantsDragDrop_ = wants; }

    // The overlay's script proxies, cleared when it goes.
    void AddProxy(OverlayProxy* proxy) { proxies_.push_back(proxy); }
    void ForgetProxy(OverlayProxy* proxy);

private:
    int32_t object_;
    std::unique_ptr<TrackViewHolder> holder_;
    bool wantsDragDrop_ = false;
    std::vector<OverlayProxy*> proxies_;
};

}
