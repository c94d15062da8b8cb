// For the bindings' benchmarks: the offscreen application with the embedded script modules, made once, and a script
// state started as the program starts it (logging, the library entry, the embedded-code loader with the library's
// folder on package.cpath).
#pragma once

#include "qellua/EmbeddedScripts.h"
#include "qellua/LoggingModule.h"
#include "qellua/Qellua.h"

#include "platform/modulepath/ModulePath.h"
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
        universe_ = ZtLuaUniverse_open(nullptr, "Main Universe");
        L = universe_ ? ZtLuaState_open(universe_) : nullptr;
        if (!L)
            throw std::runtime_error("the kernel did not start");
        qellua::LoggingUtils::InitLua(L);
        qellua::InitLua(L);
        lua_settop(L, 0);
        const auto library = platform::modulePathOf(reinterpret_cast<const void*>(&qellua::InitLua));
        Run("package.cpath = '" + library.parent_path().string() + "/?.so'");
        qellua::InitEmbeddedCodeLoader(L);
    }
    ~BindingsState()
    {
        qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(false);
        lua_settop(L, 0);
        ZtLuaState_close(L);
        ZtLuaUniverse_close(universe_);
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
    ZtLuaUniverse* universe_ = nullptr;
};

}
