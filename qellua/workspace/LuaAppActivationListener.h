// Hands the application's activation messages to the script functions registered per event name.
#pragma once

#include "toolkit/kirn/app/AppActivationMessage.h"
#include "toolkit/kirn/messaging/Listener.h"

#include "kernel/Tessivar.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qellua::kirn {

// The event names, in order, ended by null.
extern const char* const kAppEventNames[];

class LuaAppActivationListener : public ::kirn::messaging::Listener<const ::kirn::app::AppActivationMessage&> {
public:
    explicit LuaAppActivationListener(lua_State* L);
    ~LuaAppActivationListener() override;

    // Takes the reference when the name is an event's; false (and the reference untouched) otherwise.
    bool AddCallback(const std::string& eventName, int32_t reference);
    // Releases the reference only when the named event (or, failing that, another) holds it; false otherwise.
    bool RemoveCallback(const std::string& eventName, int32_t reference);

    void Listen(const ::kirn::app::AppActivationMessage& message) override;

private:
    lua_State* state_;
    std::map<std::string, std::vector<int32_t>> callbacks_;
    // False once the listener is destroyed, for a broadcast that is still calling its callbacks.
    std::shared_ptr<bool> alive_;
};

}
