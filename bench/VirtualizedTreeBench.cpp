// A tree object over a 1,000,000-node forest of functions (ten children a node, breadth first) in a toolkit tree
// with the columns of the Tracer: binding every row open, sorting by name (the first sort making the sort keys),
// category and total time, a find made and the same find again from the names kept in the nodes, and one screen of
// script-drawn cells repainted at the top, middle and end; beside the bindings' own C++ append and the toolkit's
// text sort of as many rows.
#include "bench/support/BindingsState.h"
#include "bench/support/QtScenes.h"

#include "panels/control/TreeControl.h"
#include "qellua/ui/LuaMultiColumnTree.h"
#include "qellua/ui/LuaMultiColumnTreeRow.h"
#include "qellua/ui/WrapperFactory.h"
#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/RunList.h"
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"
#include "telemetry/queries/QueryTrees.h"
#include "telemetry/queries/TelemetryModule.h"
#include "telemetry/queries/TelemetryRunGlue.h"

#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qellua::ui::LuaMultiColumnTree;
using qellua::ui::LuaMultiColumnTreeRow;
using telemetry::AggregateMetricForest;

constexpr uint32_t kNodes = 1000000;
constexpr uint32_t kFanOut = 10;
constexpr uint32_t kNames = 20000;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The run the forest reads: a database of function names "pkgP.ClassC/fnF" with four category rules.
uint32_t MakeRun()
{
    uint32_t id;
    {
        telemetry::RunListGuard guard(true);
        id = guard.list().addRun();
    }
    return id;
}

// Node i (from 1) under node (i - 1) / 10 in ten-wide levels below the root; times that differ between siblings.
std::unique_ptr<AggregateMetricForest> MakeForest(telemetry::TelemetryDataBase& database)
{
    std::vector<uint32_t> names(kNames);
    for (uint32_t i = 0; i < kNames; ++i)
        names[i] = internString(database.strings, "pkg" + std::to_string(i % 7) + ".Class" + std::to_string(i % 311) +
                                                      "/fn" + std::to_string(i));
    auto forest = std::make_unique<AggregateMetricForest>(database);
    const uint32_t root = forest->openSpan(0, internString(database.strings, "root"), false);
    forest->closeSpan(1000000000);
    std::vector<uint32_t> nodes{root};
    nodes.reserve(kNodes);
    uint64_t seed = 12345;
    for (uint32_t i = 1; i < kNodes; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const uint32_t parent = nodes[(i - 1) / kFanOut];
        const uint32_t index = forest->newNode(names[(seed >> 33) % kNames], telemetry::MetricKind::Span);
        forest->appendChildNode(parent, forest->node(parent), index, forest->node(index));
        telemetry::AggregateMetric& node = forest->node(index);
        node.isZQFunction = true;
        node.count = uint32_t(seed >> 50) + 1;
        node.ownTime = (seed >> 40) % 5000;
        node.cumulativeTime = node.ownTime + (seed >> 20) % 100000;
        nodes.push_back(index);
    }
    return forest;
}

const char* const scriptSetUp = R"(
  qc = require 'qellua.qelcontrols'
  require 'vellam.RectF32' require 'vellam.ColorRGBA'
  FeedHandler = {functionNameToString = function(name) return (name:gsub('^pkg%d%.', '')), nil, nil, name, nil, nil end}
  local run = ...
  TelemetryRun.setCategoryTable(run, {{prefix = 'pkg1', value = 1}, {prefix = 'pkg2', value = 2},
                                      {prefix = 'pkg3', value = 3, parentValue = 1}, {prefix = 'pkg4', value = 4}})
  local T = debug.getregistry()['optimize.VirtualizedTree']
  methods = {T.kFunctionSort, T.kInvocationCountSort, T.kSelfTimeSort, T.kTotalTimeSort, T.kFunctionCategorySort}
  local black = qellua_CreateNewRGBA(0, 0, 0, 1)
  function drawCells(control, tree)
    control:BindQelOperation('mctDrawCell', function(context, row, column, rect)
      local node = tree:getNode(row:GetNumericID())
      local text = column == 1 and node.functionName or tostring(column == 2 and node.count or node.cumulativeTime)
      control:DrawCellString(context, rect, text, black)
    end)
  end
)";

// The tree object, bound open with the Tracer's flags in a shown window, as the global "tree", its control "control".
struct TracerScene {
    bench::BindingsState script;
    uint32_t run = MakeRun();
    AggregateMetricForest* forest = nullptr;
    boost::intrusive_ptr<qelui::ui::OS_Window> window{new qelui::ui::OS_Window};
    boost::intrusive_ptr<LuaMultiColumnTree> control{new LuaMultiColumnTree};
    boost::intrusive_ptr<qelui::controls::UI_MultiColumnTreeHeaderRow> header{
        new qelui::controls::UI_MultiColumnTreeHeaderRow(control.get())};

    TracerScene()
    {
        telemetry::openTelemetryModule(script.L);
        telemetry::openTelemetryRunLibrary(script.L);
        panels::control::registerTreeControl(script.L);
        lua_settop(script.L, 0);
        telemetry::setFriendlyNameScriptState(script.L);
        luaL_loadstring(script.L, scriptSetUp);
        lua_pushinteger(script.L, run);
        if (lua_pcall(script.L, 1, 0, 0) != 0)
            throw std::runtime_error(lua_tostring(script.L, -1));
        {
            const telemetry::RunGuard guard(run, true);
            std::unique_ptr<AggregateMetricForest> made = MakeForest(*guard.run()->database);
            forest = made.get();
            telemetry::pushQueryTree(script.L, *guard.run(), std::move(made));
        }
        lua_setglobal(script.L, "tree");
        for (const char16_t* name : {u"Function", u"Count", u"Self", u"Total", u"Category"})
            header->AppendColumn(name);
        header->SetSortColumn(header->GetColumnAt(0));
        window->UI_SetLocalRectF(qelui::ui::RectF(0, 0, kWidth, kHeight));
        control->UI_SetLocalRectF(qelui::ui::RectF(0, 0, kWidth, kHeight));
        window->ChildPushBack(control);
        qellua::ui::LuaControlWrapperFactory(control, script.L);
        lua_setglobal(script.L, "control");
        script.Run("tree:setColumnSortMethods(methods)");
    }
    ~TracerScene()
    {
        window->UI_Show(false);
        script.Run("tree:release()");
        telemetry::clearFriendlyNameScriptState();
        telemetry::closeTelemetryModule();
        telemetry::RunListGuard guard(true);
        guard.list().closeRun(run);
    }

    void Bind() { script.Run("tree:bindTree(control, true, true, true, true, false)"); }
    QWidget& widget() const { return *static_cast<QWidget*>(window->GetPlatformWindow()); }
};

TracerScene& Scene()
{
    static TracerScene* scene = [] {
        auto* made = new TracerScene;
        made->Bind();
        return made;
    }();
    return *scene;
}

void BM_BindOpenRows(benchmark::State& state)
{
    TracerScene& scene = Scene();
    for (auto _ : state) {
        state.PauseTiming();
        scene.script.Run("tree:unbindTree()");
        state.ResumeTiming();
        scene.Bind();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_BindOpenRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each sort flips the direction, so that every list of siblings is reordered.
void SortBy(benchmark::State& state, int32_t column)
{
    TracerScene& scene = Scene();
    scene.header->SetSortColumn(scene.header->GetColumnAt(column));
    bool ascending = true;
    for (auto _ : state) {
        ascending = !ascending;
        scene.header->SetSortDirection(ascending);
        scene.control->SortTree();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

// The first sort by a name makes the sort keys of the names.
void BM_SortByNameFirst(benchmark::State& state) { SortBy(state, 0); }
BENCHMARK(BM_SortByNameFirst)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_SortByName(benchmark::State& state) { SortBy(state, 0); }
BENCHMARK(BM_SortByName)->Unit(benchmark::kMillisecond)->Iterations(4);
void BM_SortByCategory(benchmark::State& state) { SortBy(state, 4); }
BENCHMARK(BM_SortByCategory)->Unit(benchmark::kMillisecond)->Iterations(4);
void BM_SortByTotalTime(benchmark::State& state) { SortBy(state, 3); }
BENCHMARK(BM_SortByTotalTime)->Unit(benchmark::kMillisecond)->Iterations(4);

// A first find asks every node's display name; the nodes' names are forgotten before each round.
void BM_FindFirst(benchmark::State& state)
{
    TracerScene& scene = Scene();
    const int find = scene.script.Compile("tree:updateFindResults('fn12', function() end)");
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t i = 1; i < scene.forest->nodes.size(); ++i)
            scene.forest->node(i).displayNameId = 0;
        state.ResumeTiming();
        scene.script.Call(find);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_FindFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindAgain(benchmark::State& state)
{
    TracerScene& scene = Scene();
    const int find = scene.script.Compile("tree:updateFindResults('fn12', function() end)");
    scene.script.Call(find);
    for (auto _ : state)
        scene.script.Call(find);
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_FindAgain)->Unit(benchmark::kMillisecond)->Iterations(5);

// One screen of script cells scrolled to the row at the fraction of the displayed rows.
void PaintAt(benchmark::State& state, double fraction)
{
    TracerScene& scene = Scene();
    scene.script.Run("drawCells(control, tree)");
    scene.window->UI_Show(true);
    const qelui::controls::UI_MultiColumnTree::RowList opened = scene.control->GetOpenedRows();
    const size_t at = std::min(opened.size() - 1, size_t(fraction * double(opened.size())));
    scene.control->ScrollRowIntoView(opened[at], true);
    bench::PaintWindow(scene.widget());
    for (auto _ : state) {
        scene.control->UI_Invalidate();
        bench::PaintWindow(scene.widget());
    }
}

void BM_PaintTop(benchmark::State& state) { PaintAt(state, 0); }
BENCHMARK(BM_PaintTop)->Unit(benchmark::kMillisecond);
void BM_PaintMiddle(benchmark::State& state) { PaintAt(state, 0.5); }
BENCHMARK(BM_PaintMiddle)->Unit(benchmark::kMillisecond);
void BM_PaintEnd(benchmark::State& state) { PaintAt(state, 1); }
BENCHMARK(BM_PaintEnd)->Unit(benchmark::kMillisecond);

// The baselines: the bindings' rows with text ids appended in C++ in the same shape, and sorted by the toolkit's
// text sort over those ids.
struct BaselineScene {
    bench::BindingsState script;
    boost::intrusive_ptr<LuaMultiColumnTree> control{new LuaMultiColumnTree};
    boost::intrusive_ptr<qelui::controls::UI_MultiColumnTreeHeaderRow> header{
        new qelui::controls::UI_MultiColumnTreeHeaderRow(control.get())};

    BaselineScene()
    {
        header->AppendColumn(u"Function");
        header->SetSortColumn(header->GetColumnAt(0));
    }

    void Fill()
    {
        std::vector<qelui::controls::UI_MultiColumnTreeRowP> rows;
        rows.reserve(kNodes);
        for (uint32_t i = 0; i < kNodes - 1; ++i) {
            rows.emplace_back(new LuaMultiColumnTreeRow("fn" + std::to_string((i * 2654435761u) % kNames), true));
            control->AppendRow(rows.back(), i >= kFanOut ? rows[(i - kFanOut) / kFanOut] : nullptr, false);
        }
    }
};

void BM_BaselineAppendInCpp(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<BaselineScene>();
        state.ResumeTiming();
        scene->Fill();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_BaselineAppendInCpp)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BaselineToolkitTextSort(benchmark::State& state)
{
    BaselineScene scene;
    scene.Fill();
    scene.control->SetCellSortDataFunction(std::make_shared<qelui::controls::CellSortDataFunction>(
        [](qelui::controls::UI_MultiColumnTreeRow* row, int32_t) {
            const std::string id = static_cast<LuaMultiColumnTreeRow*>(row)->GetID();
            return std::u16string(id.begin(), id.end());
        }));
    bool ascending = true;
    for (auto _ : state) {
        ascending = !ascending;
        scene.header->SetSortDirection(ascending);
        scene.control->SortTree();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_BaselineToolkitTextSort)->Unit(benchmark::kMillisecond)->Iterations(4);

}
