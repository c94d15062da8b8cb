// Control userdata: the factory's push of a plain node (every cast tried) beside a control of the first cast, with
// the cast walk alone beside it; 10,000 sub views made and placed from script, and bound to a draw function,
// beside the same in C++.
#include "bench/support/BindingsState.h"

#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/controls/UI_StaticText.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <benchmark/benchmark.h>

namespace {

// The node benchmarks keep one node for the whole run and time a single push or cast walk, while
// the view benchmarks build and tear down a full tree in each iteration. Paired cases share a
// helper and differ only in the node or flag passed in. Item counts are iterations times kViews,
// so the script and C++ rates compare per view. The script spells its loop bound out as 10000, so
// both numbers must change together.
constexpr int kViews = 10000;

using qelui::ui::UI_NodeP;

void PushThroughFactory(benchmark::State& state, const UI_NodeP& node)
{
    bench::BindingsState script;
    script.Run("require 'qellua.qelcontrols'");
    for (auto _ : state) {
        benchmark::DoNotOptimize(qellua::ui::LuaControlWrapperFactory(node, script.L));
        // Takes the pushed control off again, so the Lua stack stays at the same depth however
        // many iterations run.
        lua_pop(script.L, 1);
    }
}

void BM_FactoryPushPlainNode(benchmark::State& state)
{
    PushThroughFactory(state, UI_NodeP(new qelui::ui::UI_Node()));
}
BENCHMARK(BM_FactoryPushPlainNode);

void BM_FactoryPushStaticText(benchmark::State& state)
{
    PushThroughFactory(state, UI_NodeP(new qelui::controls::UI_StaticText()));
}
BENCHMARK(BM_FactoryPushStaticText);

// The ordered casts without the cache of dynamic types.
void MatchCasts(benchmark::State& state, const UI_NodeP& node)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(qellua::ui::MatchWrapperClass(*node));
}

void BM_CastsPlainNode(benchmark::State& state) { MatchCasts(state, UI_NodeP(new qelui::ui::UI_Node())); }
BENCHMARK(BM_CastsPlainNode);

void BM_CastsStaticText(benchmark::State& state)
{
    MatchCasts(state, UI_NodeP(new qelui::controls::UI_StaticText()));
}
BENCHMARK(BM_CastsStaticText);

// The chunk's one argument decides whether views are bound. All views share one draw function, so
// no closure is made per view.
const char* const placeViews = R"(
  local qc = require 'qellua.qelcontrols'
  local bound = ...
  local parent = qc.NewSubView()
  local draw = function() end
  for i = 1, 10000 do
    local view = qc.NewSubView()
    parent:ChildPushBack(view)
    view:UI_SetLocalRectF{left = i % 100, top = i % 50, width = 20, height = 10}
    if bound then view:BindQelOperation('uiDraw', draw) end
  end
  parent:DeleteChildren()
  parent:Release())";

void SubViewsFromScript(benchmark::State& state, bool bound)
{
    bench::BindingsState script;
    if (luaL_loadstring(script.L, placeViews) != 0)
        throw std::runtime_error(lua_tostring(script.L, -1));
    // Takes the compiled chunk off the stack and keeps it in the registry, so the loop times calls
    // and not compilation.
    const int chunk = luaL_ref(script.L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(script.L, LUA_REGISTRYINDEX, chunk);
        lua_pushboolean(script.L, bound);
        if (lua_pcall(script.L, 1, 0, 0) != 0)
            throw std::runtime_error(lua_tostring(script.L, -1));
        // A full collection within the timed loop makes each iteration pay for its own garbage
        // instead of leaving it to a later one.
        lua_gc(script.L, LUA_GCCOLLECT, 0);
    }
    state.SetItemsProcessed(state.iterations() * kViews);
}

void BM_SubViewsFromScript(benchmark::State& state) { SubViewsFromScript(state, false); }
BENCHMARK(BM_SubViewsFromScript)->Unit(benchmark::kMillisecond);

void BM_SubViewsFromScriptBound(benchmark::State& state) { SubViewsFromScript(state, true); }
BENCHMARK(BM_SubViewsFromScriptBound)->Unit(benchmark::kMillisecond);

void BM_SubViewsInCpp(benchmark::State& state)
{
    bench::StartBindingsApplication();
    for (auto _ : state) {
        const UI_NodeP parent(new qelui::ui::UI_SubView());
        for (int i = 0; i < kViews; ++i) {
            const UI_NodeP view(new qelui::ui::UI_SubView());
            parent->ChildPushBack(view);
            // Here i starts at 0 and in the script at 1, but 10,000 is a multiple of 100 and 50,
            // so both sides use each offset equally often.
            view->UI_SetLocalRectF(qelui::ui::RectF(float(i % 100), float(i % 50), 20, 10));
        }
        parent->DeleteChildren();
    }
    state.SetItemsProcessed(state.iterations() * kViews);
}
BENCHMARK(BM_SubViewsInCpp)->Unit(benchmark::kMillisecond);

}
