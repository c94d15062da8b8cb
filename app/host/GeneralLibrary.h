// The General script library of host utilities.
#pragma once

#include "platform/executor/Executor.h"

#include <memory>

struct lua_State;

namespace pelisca {

struct GeneralHost {
    // Runs the completions of URL requests on the main thread.
    std::shared_ptr<platform::Executor> mainThread;
    // The application's debug-menu switch, given by isWebkitEnabled.
    bool debugMenu = false;
};

// Opens the global table General with its 23 functions on the state; currentTimeMillis counts from
// now. URL requests are served while the state is open; their callbacks run on the universe's main state.
void OpenGeneralLibrary(lua_State* L, GeneralHost host);

}
