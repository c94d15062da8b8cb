// Tracker steps passed to the bound script functions: the modifier flags, then the point.
#include "qellua/ui/LuaBackedTracker.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/BinderyCalls.h"
#include "qellua/ui/TrackerModule.h"

namespace qellua::trackview {

namespace {

using qelcore::geom::PointF;

// Turns tracker steps into calls of the script functions bound under the steps' names. CallStep
// pushes the modifiers and the point, and only EndTracking adds the completed flag; only DoCursor
// asks for a result. The tracker and its script proxy point at each other, so the destructor
// clears the proxy's side, and HandOver records that the framework has taken the tracker so that
// it is given out once.
bool CallStep(const LuaBackedTracker& tracker, const char* name, bool wantResult, uint8_t modifiers,
              const PointF& point, const bool* completed = nullptr)
{
    return qellua::ui::CallBoundOperation(tracker, name, wantResult, 3, [&](lua_State* L) {
        lua_pushnumber(L, modifiers);
        vellam::PushPointF32ToLua(L, point);
        // A null pointer marks a step without the flag: two values are pushed then, within the 3
        // given above.
        if (!completed)
            return 2;
        lua_pushboolean(L, *completed ? 1 : 0);
        return 3;
    });
}

}

LuaBackedTracker::LuaBackedTracker(lua_State* L, kirn::trackview::TrackView& view)
    : Tracker(view, true, true), LuaBindery(L)
{
}

LuaBackedTracker::~LuaBackedTracker()
{
    if (proxy_)
        proxy_->tracker = nullptr;
}

void LuaBackedTracker::BeginTracking(uint8_t modifiers, const PointF& point)
{
    CallStep(*this, "BeginTracking", false, modifiers, point);
}

void LuaBackedTracker::ContinueTracking(uint8_t modifiers, const PointF& point)
{
    CallStep(*this, "ContinueTracking", false, modifiers, point);
}

void LuaBackedTracker::EndTracking(uint8_t modifiers, const PointF& point, bool completed)
{
    CallStep(*this, "EndTracking", false, modifiers, point, &completed);
}

bool LuaBackedTracker::DoCursor(uint8_t modifiers, const PointF& point)
{
    return CallStep(*this, "DoCursor", true, modifiers, point);
}

bool LuaBackedTracker::HandOver()
{
    if (handedOver_)
        return false;
    // Nothing in this class resets the mark, so a second request is refused and ownership cannot
    // be given out twice.
    handedOver_ = true;
    return true;
}

}
