// The control wrapper's node reference and its script timers.
#include "qellua/ui/LuaControlWrapperBase.h"

#include "qellua/ui/ScriptFunctions.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

namespace qellua::ui {

// Connects script timers to a toolkit node. InstallTimer takes an id from the node manager, starts
// the timer on the node and files the function's registry reference under the id; a tick returns
// through the shared adapter to UI_DoTimerNotify, which looks the id up. After ReleaseNode,
// InstallTimer and RemoveTimer do nothing, and the references left are released by the destructor.
LuaControlWrapperBase::LuaControlWrapperBase(const qelui::ui::UI_NodeP& node, lua_State* L)
    : node_(node), mainState_(lua_getmainstate(L)),
      timerAdapter_(std::make_shared<qelui::ui::TimerNotifyFunction>(
          [this](int32_t timerId) { return UI_DoTimerNotify(timerId); }))
{
}

LuaControlWrapperBase::~LuaControlWrapperBase()
{
    for (const auto& timer : timers_)
        ReleaseReference(mainState_, timer.second);
}

bool LuaControlWrapperBase::UI_DoTimerNotify(int32_t timerId)
{
    const auto found = timers_.find(timerId);
    if (found == timers_.end())
        return false;
    CallScriptTimer(mainState_, found->second);
    return true;
}

bool LuaControlWrapperBase::InstallTimer(float seconds, int32_t reference, int32_t& timerId)
{
    if (!node_)
        return false;
    timerId = qelui::ui::UI_NodeManager::Get(false)->GetUniqueTimerID();
    node_->UI_InstallTimer(seconds, timerId);
    // The same adapter is given for each timer of this wrapper; the id it is called with tells
    // them apart.
    node_->UI_InstallTimerNotifyFunction(timerAdapter_);
    const auto [entry, inserted] = timers_.emplace(timerId, reference);
    // An id already in the map gives up its old function, so one id never holds two references.
    if (!inserted) {
        ReleaseReference(mainState_, entry->second);
        entry->second = reference;
    }
    return true;
}

void LuaControlWrapperBase::RemoveTimer(int32_t timerId)
{
    if (!node_)
        return;
    // The node is asked to remove the timer even when the id is not in the map; only the release
    // of a reference depends on that.
    node_->UI_RemoveTimer(timerId, true);
    const auto found = timers_.find(timerId);
    if (found == timers_.end())
        return;
    ReleaseReference(mainState_, found->second);
    timers_.erase(found);
}

void LuaControlWrapperBase::ReleaseNode()
{
    // Emptied before the node may go, so nothing reached from its destruction sees it still held.
    const qelui::ui::UI_NodeP released = std::move(node_);
}

}
