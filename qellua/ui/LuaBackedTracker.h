// A tracker whose steps are script functions bound by name.
#pragma once

#include "qellua/ui/LuaBindery.h"

#include "toolkit/kirn/trackview/Tracker.h"

namespace qellua::trackview {

struct TrackerProxy;

class LuaBackedTracker : public kirn::trackview::Tracker, public utility::LuaBindery {
public:
    LuaBackedTracker(lua_State* L, kirn::trackview::TrackView& view);
    // Clears the script's proxy, which then reaches nothing.
    ~LuaBackedTracker() override;

    void BeginTracking(uint8_t modifiers, const qelcore::geom::PointF& point) override;
    void ContinueTracking(uint8_t modifiers, const qelcore::geom::PointF& point) override;
    void EndTracking(uint8_t modifiers, const qelcore::geom::PointF& point, bool completed) override;
    bool DoCursor(uint8_t modifiers, const qelcore::geom::PointF& point) override;

    void SetProxy(TrackerProxy* proxy) { proxy_ = proxy; }
    // The framework takes the tracker once: false when it already has it.
    bool HandOver();
    bool IsHandedOver() const { return handedOver_; }

private:
    TrackerProxy* proxy_ = nullptr;
    bool handedOver_ = false;
};

}
