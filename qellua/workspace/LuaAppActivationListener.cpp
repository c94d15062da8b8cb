// Activation callbacks by event name.
#include "qellua/workspace/LuaAppActivationListener.h"

#include "qellua/ui/BoundFunction.h"
#include "qellua/ui/ScriptFunctions.h"

#include <algorithm>

namespace qellua::kirn {

// Keeps script functions as registry references, listed per event name, and calls them when the
// application is activated or deactivated. Adding checks the name against this list, while removal
// and destruction give the references back. An arriving message is mapped to one of the names, and
// a copy of that name's list is walked.
const char* const kAppEventNames[] = {"appActivated", "appDeactivated", nullptr};

namespace {

bool IsEventName(const std::string& name)
{
    for (const char* const* event = kAppEventNames; *event; ++event) {
        if (name == *event)
            return true;
    }
    return false;
}

// Takes out one occurrence, so a reference added twice stays registered once.
bool EraseFirst(std::vector<int32_t>& references, int32_t reference)
{
    const auto found = std::find(references.begin(), references.end(), reference);
    if (found == references.end())
        return false;
    references.erase(found);
    return true;
}

}

// The main state is kept because the caller's may be a coroutine that is collected before a
// message arrives.
LuaAppActivationListener::LuaAppActivationListener(lua_State* L)
    : state_(lua_getmainstate(L)), alive_(std::make_shared<bool>(true))
{
}

LuaAppActivationListener::~LuaAppActivationListener()
{
    *alive_ = false;
    for (const auto& event : callbacks_) {
        for (const int32_t reference : event.second)
            ui::ReleaseReference(state_, reference);
    }
}

bool LuaAppActivationListener::AddCallback(const std::string& eventName, int32_t reference)
{
    if (!IsEventName(eventName))
        return false;
    callbacks_[eventName].push_back(reference);
    return true;
}

bool LuaAppActivationListener::RemoveCallback(const std::string& eventName, int32_t reference)
{
    const auto named = callbacks_.find(eventName);
    bool removed = named != callbacks_.end() && EraseFirst(named->second, reference);
    // Runs when the named list did not hold the reference; it stops at the first list that did, so
    // one call removes one registration.
    for (auto event = callbacks_.begin(); !removed && event != callbacks_.end(); ++event)
        removed = EraseFirst(event->second, reference);
    if (removed)
        ui::ReleaseReference(state_, reference);
    return removed;
}

void LuaAppActivationListener::Listen(const ::kirn::app::AppActivationMessage& message)
{
    // Status 1 selects "appDeactivated"; every other value counts as activation.
    const char* name = message.GetActivateStatus() == 1 ? kAppEventNames[1] : kAppEventNames[0];
    const auto found = callbacks_.find(name);
    if (found == callbacks_.end())
        return;
    // A callback may remove callbacks, or open the module again, which ends this listener: the callbacks
    // registered when the message came are called while they stay registered and the listener lives.
    const std::vector<int32_t> references = found->second;
    // This copy keeps the flag itself alive, so it can still be read after the listener has been
    // destroyed.
    const std::shared_ptr<bool> alive = alive_;
    for (const int32_t reference : references) {
        // Looked up anew each time round, since the callback before may have changed the list.
        const std::vector<int32_t>& current = callbacks_[name];
        if (std::find(current.begin(), current.end(), reference) == current.end())
            continue;
        ui::CallBoundFunction({state_, reference}, false, 0, [](lua_State*) { return 0; });
        // Has to come before the next round, which would read the callbacks of a destroyed
        // listener.
        if (!*alive)
            return;
    }
}

}
