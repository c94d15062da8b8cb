// Mouse events into bound functions: 100,000 events routed from a window's root to a node whose "uiMouseEvent" is
// a script function, beside the same node with a C++ hook.
#include "qellua/LoggingModule.h"
#include "qellua/Qellua.h"
#include "qellua/ui/WrapperFactory.h"

#include "platform/modulepath/ModulePath.h"
#include "toolkit/kirn/app/App.h"
#include "toolkit/qelui/qt/Application.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <benchmark/benchmark.h>

#include <boost/intrusive_ptr.hpp>

#include <stdexcept>
#include <string>

namespace {

constexpr int kEvents = 100000;

using qelui::ui::MouseEvent;
using qelui::ui::UI_Node;

void StartApplication()
{
    static kirn::app::App* app = [] {
        static int argc = 1;
        static char name[] = "bench_events";
        static char* argv[] = {name, nullptr};
        qelui::qt::MakeApplication(argc, argv, qelui::qt::PlatformChoice::Offscreen).release();
        return new kirn::app::App(u"bench_events");
    }();
    (void)app;
}

// A window with one child filling it, and a state started as the program starts it.
class Scene {
public:
    Scene()
    {
        StartApplication();
        static const bool kernelStarted = (KrInit(), true);
        (void)kernelStarted;
        universe_ = ZtLuaUniverse_open(nullptr, "Main Universe");
        L = universe_ ? ZtLuaState_open(universe_) : nullptr;
        if (!L)
            throw std::runtime_error("the kernel did not start");
        qellua::LoggingUtils::InitLua(L);
        qellua::InitLua(L);
        lua_settop(L, 0);
        const std::string folder = platform::modulePathOf(reinterpret_cast<const void*>(&qellua::InitLua)).parent_path().string();
        Run("package.cpath = '" + folder + "/?.so'");
        qellua::InitEmbeddedCodeLoader(L);
        Run("require 'vellam.PointF32' require 'qelui.MouseEvent' require 'qellua.qelcontrols'");
        window = new qelui::ui::OS_Window;
        window->UI_SetLocalRectF(qelui::ui::RectF(0, 0, 200, 100));
        child = new qelui::ui::UI_SubView;
        window->ChildPushBack(child);
        child->UI_SetLocalRectF(qelui::ui::RectF(0, 0, 200, 100));
    }
    ~Scene()
    {
        qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(false);
        child.reset();
        window.reset();
        lua_settop(L, 0);
        ZtLuaState_close(L);
        ZtLuaUniverse_close(universe_);
        qelui::ui::UI_NodeManager::Get()->SetCallbacksEnabled(true);
    }
    void Run(const std::string& chunk)
    {
        if (luaL_dostring(L, chunk.c_str()) != 0)
            throw std::runtime_error(lua_tostring(L, -1));
    }
    void Route(benchmark::State& state)
    {
        for (auto _ : state) {
            for (int i = 0; i < kEvents; ++i) {
                MouseEvent event(qelui::ui::kMouseAction_Move, {}, qelui::ui::kMouseButton_None);
                event.SetGlobalPosition({static_cast<float>(i % 200), 50});
                benchmark::DoNotOptimize(qelui::ui::UI_NodeManager::Get()->RouteMouseEvent(window.get(), event));
            }
        }
        state.SetItemsProcessed(state.iterations() * kEvents);
    }

    lua_State* L = nullptr;
    boost::intrusive_ptr<qelui::ui::OS_Window> window;
    boost::intrusive_ptr<UI_Node> child;

private:
    ZtLuaUniverse* universe_ = nullptr;
};

void ScriptHandler(benchmark::State& state)
{
    Scene scene;
    qellua::ui::LuaControlWrapperFactory(scene.child, scene.L);
    lua_setglobal(scene.L, "child");
    scene.Run("moves = 0 child:BindQelOperation('uiMouseEvent', function(event) "
              "if event.position.x >= 0 then moves = moves + 1 end return true end)");
    scene.Route(state);
}

void NativeHook(benchmark::State& state)
{
    Scene scene;
    int moves = 0;
    scene.child->UI_SetCustomMouseEventFunction([&moves](UI_Node*, const MouseEvent& event, bool& handled) {
        if (event.GetPosition().x >= 0)
            ++moves;
        handled = true;
        return true;
    });
    scene.Route(state);
    benchmark::DoNotOptimize(moves);
}

}

BENCHMARK(ScriptHandler)->Unit(benchmark::kMillisecond);
BENCHMARK(NativeHook)->Unit(benchmark::kMillisecond);
