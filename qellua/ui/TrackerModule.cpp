// The tracker proxy: made for a track view, bound to script steps, owned by the script until the framework takes it.
#include "qellua/ui/TrackerModule.h"

#include "qellua/ui/BinderyCalls.h"
#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/LuaBackedTracker.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/TrackViewProxy.h"

namespace qellua::trackview {

namespace {

const char* const kMetatable = "qellua.Tracker";

TrackerProxy* CheckTrackerProxy(lua_State* L, int index)
{
    return static_cast<TrackerProxy*>(luaL_checkudata(L, index, kMetatable));
}

// Answers nothing when the track view was already taken back.
int NewTracker(lua_State* L)
{
    kirn::trackview::TrackView* view = CheckTrackViewProxy(L, 1)->view;
    if (!view)
        return 0;
    auto* proxy = static_cast<TrackerProxy*>(lua_newuserdata(L, sizeof(TrackerProxy)));
    // Null before the metatable brings in "__gc": if making the tracker fails, the collection of
    // this userdata finds nothing to delete.
    proxy->tracker = nullptr;
    EnsureTrackerMetatable(L);
    lua_setmetatable(L, -2);
    proxy->tracker = new LuaBackedTracker(L, *view);
    // The link back to the userdata; Collect cuts it when the proxy goes first.
    proxy->tracker->SetProxy(proxy);
    return 1;
}

// A tracker the framework never took is the script's, and goes with its proxy.
int Collect(lua_State* L)
{
    TrackerProxy* proxy = CheckTrackerProxy(L, 1);
    LuaBackedTracker* tracker = proxy->tracker;
    // Emptied first, so that a second collection ends at the test below.
    proxy->tracker = nullptr;
    if (!tracker)
        return 0;
    // A tracker that was handed over outlives this block and must not reach back into it.
    tracker->SetProxy(nullptr);
    if (!tracker->IsHandedOver())
        delete tracker;
    return 0;
}

int ToString(lua_State* L)
{
    return qellua::ui::PushAddressText(L, "Tracker", CheckTrackerProxy(L, 1));
}

int BindQelOperation(lua_State* L)
{
    if (LuaBackedTracker* tracker = CheckTrackerProxy(L, 1)->tracker)
        tracker->BindOperation(L);
    return 0;
}

const luaL_Reg methods[] = {
    {"__gc", Collect},
    {"__tostring", ToString},
    {"BindQelOperation", BindQelOperation},
    {nullptr, nullptr},
};

const luaL_Reg functions[] = {
    {"NewTracker", NewTracker},
    {nullptr, nullptr},
};

// The operation names a script can bind, published as constants in the "Tracker" table; the null
// ends the list.
const char* const names[] = {"DoCursor", "BeginTracking", "ContinueTracking", "EndTracking", nullptr};

}

void EnsureTrackerMetatable(lua_State* L)
{
    qellua::ui::EnsureProxyMetatable(L, kMetatable, methods);
}

LuaBackedTracker* HandOverTracker(lua_State* L, int index)
{
    // Light userdata is excluded because it has no block of its own to read a proxy from.
    if (!lua_isuserdata(L, index) || lua_islightuserdata(L, index) || !lua_getmetatable(L, index))
        return nullptr;
    luaL_getmetatable(L, kMetatable);
    const bool isTracker = lua_rawequal(L, -1, -2) != 0;
    // Drops both metatables before the value is read, so that a negative index means the same slot
    // again.
    lua_pop(L, 2);
    if (!isTracker)
        return nullptr;
    LuaBackedTracker* tracker = static_cast<TrackerProxy*>(lua_touserdata(L, index))->tracker;
    // HandOver refuses a tracker that is already taken, so a second call with the same proxy
    // answers null. After the first, Collect no longer deletes it.
    return tracker && tracker->HandOver() ? tracker : nullptr;
}

void Tracker::InitLua(lua_State* L)
{
    EnsureTrackerMetatable(L);
    lua_pop(L, 1);
    vellam::OpenModuleTable(L, "Tracker", functions);
    qellua::ui::SetNameConstants(L, names);
    lua_pop(L, 1);
}

}
