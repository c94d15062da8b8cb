// Tracker proxies ("qellua.Tracker") and the global table "Tracker" that makes them.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::trackview {

class LuaBackedTracker;

struct TrackerProxy {
    // Null once the framework deleted the tracker or the proxy was collected.
    LuaBackedTracker* tracker;
};

// The tracker of the value at index, handed over to the framework, when the value is a live tracker proxy the
// framework does not have yet; null for any other value, without raising.
LuaBackedTracker* HandOverTracker(lua_State* L, int index);
void EnsureTrackerMetatable(lua_State* L);

// The tracker module: its metatable and the global table "Tracker".
struct Tracker {
    static void InitLua(lua_State* L);
};

}
