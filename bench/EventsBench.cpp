// Mouse events into bound functions: 100,000 events routed from a window's root to a node whose "uiMouseEvent" is
// a script function, beside the same node with a C++ hook.
#include "bench/support/BindingsState.h"

#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <benchmark/benchmark.h>

#include <boost/intrusive_ptr.hpp>


namespace {

// Both benchmarks build the same Scene and run the same Route loop, and differ in the handler put
// on the child beforehand. Each handler counts the moves whose x is not negative and claims the
// event. That count over the number of events routed is reported as "handled", which is 1 when
// every event arrived.
constexpr int kEvents = 100000;

using qelui::ui::MouseEvent;
using qelui::ui::UI_Node;

// A script state, and a window with one child filling it.
struct Scene {
    Scene()
    {
        script.Run("require 'vellam.PointF32' require 'qelui.MouseEvent' require 'qellua.qelcontrols'");
        window = new qelui::ui::OS_Window;
        window->UI_SetLocalRectF(qelui::ui::RectF(0, 0, 200, 100));
        child = new qelui::ui::UI_SubView;
        window->ChildPushBack(child);
        // The child covers the whole window, so every point that Route uses lies within it.
        child->UI_SetLocalRectF(qelui::ui::RectF(0, 0, 200, 100));
        window->UI_Show(true);
    }
    // The nodes go while the state is still open.
    ~Scene()
    {
        child.reset();
        window.reset();
    }
    void Route(benchmark::State& state)
    {
        for (auto _ : state) {
            for (int i = 0; i < kEvents; ++i) {
                // Made anew each time, so nothing set on one event while routing carries over to
                // the next.
                MouseEvent event(qelui::ui::kMouseAction_Move, {}, qelui::ui::kMouseButton_None);
                // x runs through 0 to 199 and y stays at 50, all inside the 200 by 100 window.
                event.SetGlobalPosition({static_cast<float>(i % 200), 50});
                benchmark::DoNotOptimize(qelui::ui::UI_NodeManager::Get()->RouteMouseEvent(window.get(), event));
            }
        }
        state.SetItemsProcessed(state.iterations() * kEvents);
    }

    // Declared before the node pointers, so it is built first and destroyed last.
    bench::BindingsState script;
    boost::intrusive_ptr<qelui::ui::OS_Window> window;
    boost::intrusive_ptr<UI_Node> child;
};

void ScriptHandler(benchmark::State& state)
{
    Scene scene;
    qellua::ui::LuaControlWrapperFactory(scene.child, scene.script.L);
    // Takes the wrapper off the stack and keeps it reachable as a global, which the script below
    // needs for binding.
    lua_setglobal(scene.script.L, "child");
    scene.script.Run("moves = 0 child:BindQelOperation('uiMouseEvent', function(event) "
              "if event.position.x >= 0 then moves = moves + 1 end return true end)");
    scene.Route(state);
    lua_getglobal(scene.script.L, "moves");
    state.counters["handled"] = lua_tonumber(scene.script.L, -1) / static_cast<double>(state.iterations() * kEvents);
}

void NativeHook(benchmark::State& state)
{
    Scene scene;
    int moves = 0;
    scene.child->UI_SetCustomMouseEventFunction([&moves](UI_Node*, const MouseEvent& event, bool& handled) {
        if (event.GetPosition().x >= 0)
            ++moves;
        // Claims the event, as the script handler does by returning true.
        handled = true;
        return true;
    });
    scene.Route(state);
    state.counters["handled"] = moves / static_cast<double>(state.iterations() * kEvents);
}

}

BENCHMARK(ScriptHandler)->Unit(benchmark::kMillisecond);
BENCHMARK(NativeHook)->Unit(benchmark::kMillisecond);
