// Calls and bookkeeping of a script-backed panel's functions.
#include "qellua/workspace/PanelScript.h"

#include "qellua/PropListModule.h"
#include "qellua/ui/ScriptFunctions.h"
#include "qellua/workspace/CommandResults.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

namespace qellua::workspace {

namespace {

// Runs a panel's script functions on the main state and holds the registry references behind them.
// Operations and timers are two maps from an id to a reference. The command calls share one
// pattern: push the command id, ask for one result, and reduce it to a bool that stays false when
// nothing is bound or the call fails.
int PushCommand(lua_State* L, int32_t commandId)
{
    lua_pushinteger(L, commandId);
    return 1;
}

}

// The main state is stored instead of L because L may be a coroutine that is collected before the
// panel. The char behind the token carries no data; only whether it still exists matters.
PanelScript::PanelScript(lua_State* L) : main_(lua_getmainstate(L)), alive_(std::make_shared<char>(0)) {}

// No node is at hand here, so only the references are released; stopping the timers on the node is
// the part of RemoveAllTimers.
PanelScript::~PanelScript()
{
    ReleaseOperations();
    for (const auto& timer : timers_)
        ui::ReleaseReference(main_, timer.second);
}

void PanelScript::Bind(int32_t operationId, int32_t reference)
{
    // emplace leaves an existing entry alone, so the old reference can still be read and released.
    // Binding id 1 to reference 20 after reference 12 releases 12 and stores 20.
    const auto [entry, inserted] = operations_.emplace(operationId, reference);
    if (inserted)
        return;
    ui::ReleaseReference(main_, entry->second);
    entry->second = reference;
}

void PanelScript::ReleaseOperations()
{
    // The map is emptied before the first release, so a lookup made meanwhile finds nothing bound.
    // The clear is needed because a moved-from map has no guaranteed content.
    const std::map<int32_t, int32_t> released = std::move(operations_);
    operations_.clear();
    for (const auto& operation : released)
        ui::ReleaseReference(main_, operation.second);
}

bool PanelScript::CommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText) const
{
    bool handled = false;
    Call(kOp_CmdEnablement, 1, [commandId](lua_State* L) { return PushCommand(L, commandId); },
         [&](lua_State* L, bool succeeded) {
             // When the call fails, the three outputs keep what the caller put in them.
             handled = succeeded && ReadEnableResult(L, -1, enabled, checked, displayText);
         });
    return handled;
}

bool PanelScript::HandleCommand(int32_t commandId) const
{
    bool handled = false;
    Call(kOp_CmdHandler, 1, [commandId](lua_State* L) { return PushCommand(L, commandId); },
         [&](lua_State* L, bool succeeded) {
             // Only a real boolean true counts as handled; a function that returns 1 or a string
             // is taken as not having handled the command.
             handled = succeeded && lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1) != 0;
         });
    return handled;
}

bool PanelScript::FlyoutMenuCommand(int32_t commandId) const
{
    bool handled = false;
    // Looser than HandleCommand: a result other than nil and false counts as handled here.
    Call(kOp_DoFlyoutMenuCommand, 1,
         [commandId](lua_State* L) {
             lua_pushnumber(L, commandId);
             return 1;
         },
         [&](lua_State* L, bool succeeded) { handled = succeeded && lua_toboolean(L, -1) != 0; });
    return handled;
}

void PanelScript::CallWithState(int32_t operationId, qelcore::proplist::PropList* state) const
{
    int proxy = 0;
    Call(operationId, 0,
         [&](lua_State* L) {
             proplist::PushPropListProxy(L, state);
             // A second copy stays below the call, so that the proxy can be emptied afterwards.
             lua_pushvalue(L, -1);
             // With the function at index 5 and the proxy at 6, the copy made at 7 moves down to 5
             // and pushes the other two up. The top is then 7, and 7 - 2 gives 5, where the copy
             // remains after the call has consumed its function and argument.
             lua_insert(L, -3);
             proxy = lua_gettop(L) - 2;
             return 1;
         },
         [&](lua_State* L, bool) { proplist::ClearPropListProxy(L, proxy); });
}

bool PanelScript::InstallTimer(qelui::ui::UI_Node& node, float seconds, int32_t reference, int32_t& timerId)
{
    timerId = qelui::ui::UI_NodeManager::Get(false)->GetUniqueTimerID();
    node.UI_InstallTimer(seconds, timerId);
    timers_[timerId] = reference;
    return true;
}

void PanelScript::RemoveTimer(qelui::ui::UI_Node& node, int32_t timerId)
{
    node.UI_RemoveTimer(timerId, true);
    const auto found = timers_.find(timerId);
    if (found == timers_.end())
        return;
    // Copied out first, because erasing the entry invalidates the iterator.
    const int32_t reference = found->second;
    timers_.erase(found);
    ui::ReleaseReference(main_, reference);
}

void PanelScript::RemoveAllTimers(qelui::ui::UI_Node& node)
{
    const std::map<int32_t, int32_t> removed = std::move(timers_);
    timers_.clear();
    for (const auto& timer : removed) {
        node.UI_RemoveTimer(timer.first, true);
        ui::ReleaseReference(main_, timer.second);
    }
}

bool PanelScript::FireTimer(int32_t timerId) const
{
    const auto found = timers_.find(timerId);
    if (found == timers_.end())
        return false;
    ui::CallScriptTimer(main_, found->second);
    return true;
}

}
