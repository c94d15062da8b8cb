// The script state of qellua-run: the kernel opened as the program opens it, the bindings started in the
// program's order, and the state closed as the program closes it.
#pragma once

#include "qellua/ScriptState.h"
#include "qellua/testing/TestWindows.h"

#include <string>

namespace qellua_run {

class Desktop;

class ScriptState {
public:
    ScriptState() = default;
    // Pending events, callbacks off, a full collection, then the state and the universe closed.
    ~ScriptState();
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

    // False with the failed step and its message in error.
    bool Open(Desktop& desktop, std::string& error);
    lua_State* State() const { return opened_.L; }
    qellua::testing::TestWindows& Windows() { return windows_; }

private:
    // Closed before the state, while its scripts may still be told.
    qellua::testing::TestWindows windows_;
    qellua::ScriptState opened_;
};

}
