// The gate of native objects' script calls: the node manager's callback switch, and the closing of the states.
#include "qellua/ScriptCalls.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <mutex>
#include <set>

namespace qellua {

namespace {

// The key of the registry entry whose collection, which happens as the state closes, tells that it closes.
const char* const kCloseWatch = "qellua.closeWatch";

std::mutex closedMutex;
// Main states that closed, until a state opened at the same address is watched.
std::set<const lua_State*> closedStates;

int NoteClosed(lua_State* L)
{
    const std::lock_guard<std::mutex> lock(closedMutex);
    closedStates.insert(lua_getmainstate(L));
    return 0;
}

}

bool ScriptCallsAllowed()
{
    const qelui::ui::UI_NodeManager* manager = qelui::ui::UI_NodeManager::Get(true);
    return !manager || manager->AreCallbacksEnabled();
}

bool ScriptCallsAllowed(lua_State* main)
{
    if (!ScriptCallsAllowed())
        return false;
    const std::lock_guard<std::mutex> lock(closedMutex);
    return closedStates.count(main) == 0;
}

void WatchForClose(lua_State* L)
{
    // A state opened where a closed one was is another.
    if (!PutSentinel(L, kCloseWatch, NoteClosed))
        return;
    const std::lock_guard<std::mutex> lock(closedMutex);
    closedStates.erase(lua_getmainstate(L));
}

bool PutSentinel(lua_State* L, const char* key, lua_CFunction collected)
{
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    const bool present = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (present)
        return false;
    lua_newuserdata(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, collected);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, key);
    return true;
}

}
