// Opening a script state as the program opens its one state, for the program, the drivers, the tests and the
// benchmarks alike.
#pragma once

#include "kernel/Tessivar.h"

#include <functional>
#include <string>

namespace qellua {

struct ScriptState {
    ZtLuaUniverse* universe = nullptr;
    // Null when the kernel did not open the state.
    lua_State* L = nullptr;
};

struct ScriptStateSetup {
    // package.path: where require finds script files ("" for none: the embedded modules only).
    std::string scriptPath;
    // The host's own libraries and globals, registered once the bindings are and before the module paths and the
    // embedded-code loader are set.
    std::function<void(lua_State*)> registerHostLibraries;
};

// With the kernel started (KrInit): the universe "Main Universe" and its state, the bindings' logging and entry
// (LoggingUtils::InitLua, InitLua, the stack restored after each), the host's libraries, package.path as set up and
// package.cpath the bindings library's own folder, then the embedded-code loader. The stack is left as it was.
ScriptState OpenScriptState(const ScriptStateSetup& setup = {});

// Closes the state and its universe, where open, and forgets both.
void CloseScriptState(ScriptState& state);

}
