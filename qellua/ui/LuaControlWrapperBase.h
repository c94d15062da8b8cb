// The object behind a control userdata: a counted reference to a toolkit node, the universe's main state and the
// script timers installed through it.
#pragma once

#include "kernel/Tessivar.h"
#include "toolkit/qelui/ui/UI_Node.h"

#include <cstdint>
#include <map>
#include <memory>

namespace qellua::ui {

class LuaControlWrapperBase {
public:
    LuaControlWrapperBase(const qelui::ui::UI_NodeP& node, lua_State* L);
    virtual ~LuaControlWrapperBase();
    // A copy would share the timer adapter, which calls back into the original.
    LuaControlWrapperBase(const LuaControlWrapperBase&) = delete;
    LuaControlWrapperBase& operator=(const LuaControlWrapperBase&) = delete;

    // Calls the script function of the timer; false when the timer is not one of this wrapper's.
    virtual bool UI_DoTimerNotify(int32_t timerId);
    // Installs a repeating timer on the node that calls the function under the registry reference; from then on
    // the wrapper holds the reference. False, with nothing installed, when the node was released.
    virtual bool InstallTimer(float seconds, int32_t reference, int32_t& timerId);
    // Removes the timer from the node and releases its reference when it is this wrapper's.
    virtual void RemoveTimer(int32_t timerId);

    // A new reference to the node; empty once released.
    qelui::ui::UI_NodeP GetNode() const { return node_; }
    // Drops the wrapper's reference; the timers installed stay with the node.
    void ReleaseNode();
    lua_State* GetMainState() const { return mainState_; }

private:
    qelui::ui::UI_NodeP node_;
    lua_State* mainState_;
    // Held by the wrapper alone: the node keeps it weakly, so a timer ends once its wrapper has gone.
    std::shared_ptr<qelui::ui::TimerNotifyFunction> timerAdapter_;
    std::map<int32_t, int32_t> timers_;
};

}
