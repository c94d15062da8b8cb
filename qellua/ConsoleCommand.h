// The console command "execLua": runs a chunk typed into the application's console in the script universe.
#pragma once

#include "toolkit/qelcore/console/Command.h"

#include "kernel/Tessivar.h"

#include <string>

namespace qellua::console {

class ExecLuaConsoleCmd : public qelcore::console::Command {
public:
    static const std::u16string kName;
    static const std::u16string kDescription;
    // The state chunks run in; null until SetLuaState.
    static lua_State* mLuaState;

    ExecLuaConsoleCmd(const std::u16string& name, const std::u16string& description) : Command(name, description) {}

    static void SetLuaState(lua_State* L) { mLuaState = L; }
    // Registers the command with the console's command registry.
    static void Register();

    // Load errors and run errors are posted to the console panel as one line each; results are dropped.
    void Execute(const std::u16string& text) override;
};

}
