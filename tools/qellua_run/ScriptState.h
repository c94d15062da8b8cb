// The script state of qellua-run: the kernel opened as the program opens it, the bindings started in the
// program's order, and the state closed as the program closes it.
#pragma once

#include "kernel/Tessivar.h"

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
    lua_State* State() const { return state_; }

private:
    ZtLuaUniverse* universe_ = nullptr;
    lua_State* state_ = nullptr;
};

}
