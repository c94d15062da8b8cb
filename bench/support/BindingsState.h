// For the bindings' benchmarks: the offscreen application with the embedded script modules, made once, and a script
// state opened as the program opens it.
#pragma once

#include "qellua/EmbeddedScripts.h"
#include "qellua/ScriptState.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/qelui/qt/Application.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <QApplication>

#include <stdexcept>
#include <string>

namespace bench {

// Made once and never torn down: Qt must not go among the program's static destructors.
inline kirn::app::App& StartBindingsApplication()
{
    static kirn::app::App* app = [] {
        static int argc = 1;
        static char name[] = "bench_bindings";
        static char* argv[] = {name, nullptr};
        qelui::qt::MakeApplication(argc, argv, qelui::qt::PlatformChoice::Offscreen).release();
        auto* made = new kirn::app::App(u"bench_bindings");
        qellua::AddEmbeddedScripts(*made->GetAppResourceManager());
        return made;
    }();
    return *app;
}

class BindingsState {
public:
    BindingsState()
    {
        StartBindingsApplication();
        static const bool kernelStarted = (KrInit(), true);
        (void)kernelStarted;
        opened_ = qellua::OpenScriptState();
        L = opened_.L;
        if (!L)
            throw std::runtime_error("the kernel did not start");
    }
    ~BindingsState()
    {
        qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(false);
        lua_settop(L, 0);
        qellua::CloseScriptState(opened_);
        qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(true);
    }
    BindingsState(const BindingsState&) = delete;
    BindingsState& operator=(const BindingsState&) = delete;

    void Run(const std::string& chunk)
    {
        if (luaL_dostring(L, chunk.c_str()) != 0)
            throw std::runtime_error(lua_tostring(L, -1));
    }

    // Compiles the chunk once, for Call to run it as often as wanted; returns its registry reference.
    int Compile(const char* chunk)
    {
        if (luaL_loadstring(L, chunk) != 0)
            throw std::runtime_error(lua_tostring(L, -1));
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void Call(int chunk)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(L, 0, 0, 0) != 0)
            throw std::runtime_error(lua_tostring(L, -1));
    }

    lua_State* L = nullptr;

private:
    qellua::ScriptState opened_;
};

}
