// The scriptable tree with 100,000 rows (ten per parent and ten at the top, breadth first): the rows made with ids
// from script beside the same appends in C++; sorting them with a script comparator, with script cell sort data and
// with the toolkit's text sort over C++ cell data; the lookup of the last row by id; and one screen of four columns
// repainted with a script cell-drawing function beside without one.
#include "bench/support/BindingsState.h"
#include "bench/support/QtScenes.h"

#include "qellua/ui/LuaMultiColumnTree.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/tree/UI_MultiColumnTreeHeaderRow.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using qellua::ui::LuaMultiColumnTree;
using qellua::ui::LuaMultiColumnTreeRow;
using qelui::controls::UI_MultiColumnTreeRowP;

constexpr int kRows = 100000;
constexpr int kFanOut = 10;
constexpr int kColumns = 4;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Breadth first: row i's parent is row (i - 10) / 10, or none for the first ten.
const char* const scriptRows = R"(
  local tree, count, fanOut = ...
  local rows = {}
  for i = 0, count - 1 do
    local parent = i >= fanOut and rows[math.floor((i - fanOut) / fanOut)] or nil
    rows[i] = tree:CreateAndAppendRow(parent, false, 'g' .. (i + 1), false)
  end)";

// A tree in a shown window, its header's one sort column, and the state the script sees it in as "tree".
struct TreeScene {
    bench::BindingsState script;
    boost::intrusive_ptr<qelui::ui::OS_Window> window{new qelui::ui::OS_Window};
    boost::intrusive_ptr<LuaMultiColumnTree> tree{new LuaMultiColumnTree};
    boost::intrusive_ptr<qelui::controls::UI_MultiColumnTreeHeaderRow> header{
        new qelui::controls::UI_MultiColumnTreeHeaderRow(tree.get())};

    TreeScene()
    {
        for (int column = 0; column < kColumns; ++column)
            header->AppendColumn(u"Column " + std::u16string(1, static_cast<char16_t>(u'1' + column)));
        header->SetSortColumn(header->GetColumnAt(0));
        window->UI_SetLocalRectF(qelui::ui::RectF(0, 0, kWidth, kHeight));
        tree->UI_SetLocalRectF(qelui::ui::RectF(0, 0, kWidth, kHeight));
        window->ChildPushBack(tree);
        script.Run("require 'qellua.qelcontrols' require 'vellam.RectF32' require 'vellam.ColorRGBA'");
        qellua::ui::LuaControlWrapperFactory(tree, script.L);
        lua_setglobal(script.L, "tree");
    }
    ~TreeScene() { window->UI_Show(false); }

    void FillFromScript()
    {
        luaL_loadstring(script.L, scriptRows);
        lua_getglobal(script.L, "tree");
        lua_pushinteger(script.L, kRows);
        lua_pushinteger(script.L, kFanOut);
        if (lua_pcall(script.L, 3, 0, 0) != 0)
            throw std::runtime_error(lua_tostring(script.L, -1));
    }

    void FillInCpp()
    {
        std::vector<UI_MultiColumnTreeRowP> rows;
        rows.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            rows.emplace_back(new LuaMultiColumnTreeRow("g" + std::to_string(i + 1), false));
            tree->AppendRow(rows.back(), i >= kFanOut ? rows[static_cast<size_t>((i - kFanOut) / kFanOut)] : nullptr,
                            false);
        }
    }

    QWidget& widget() const { return *static_cast<QWidget*>(window->GetPlatformWindow()); }
};

void BM_TreeRowsFromScript(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<TreeScene>();
        state.ResumeTiming();
        scene->FillFromScript();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TreeRowsFromScript)->Unit(benchmark::kMillisecond);

void BM_TreeRowsInCpp(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<TreeScene>();
        state.ResumeTiming();
        scene->FillInCpp();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TreeRowsInCpp)->Unit(benchmark::kMillisecond);

// Each sort flips the header's direction, so that every one reorders every list of siblings.
void SortRows(benchmark::State& state, const char* setup)
{
    TreeScene scene;
    scene.FillInCpp();
    scene.script.Run(setup);
    bool ascending = true;
    for (auto _ : state) {
        ascending = !ascending;
        scene.header->SetSortDirection(ascending);
        scene.tree->SortTree();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_TreeSortScriptComparator(benchmark::State& state)
{
    SortRows(state, "tree:BindQelOperation(tree.mctRowSortingFunction, function(a, b) return a:GetID() < b:GetID() end)");
}
BENCHMARK(BM_TreeSortScriptComparator)->Unit(benchmark::kMillisecond);

void BM_TreeSortScriptCellData(benchmark::State& state)
{
    SortRows(state, "tree:BindQelOperation(tree.mctCellSortDataFunction, function(row) return row:GetID() end)");
}
BENCHMARK(BM_TreeSortScriptCellData)->Unit(benchmark::kMillisecond);

void BM_TreeSortToolkitText(benchmark::State& state)
{
    TreeScene scene;
    scene.FillInCpp();
    scene.tree->SetCellSortDataFunction(std::make_shared<qelui::controls::CellSortDataFunction>(
        [](qelui::controls::UI_MultiColumnTreeRow* row, int32_t) {
            const std::string id = static_cast<LuaMultiColumnTreeRow*>(row)->GetID();
            return std::u16string(id.begin(), id.end());
        }));
    bool ascending = true;
    for (auto _ : state) {
        ascending = !ascending;
        scene.header->SetSortDirection(ascending);
        scene.tree->SortTree();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TreeSortToolkitText)->Unit(benchmark::kMillisecond);

// The pre-order walk passes every other row first.
void BM_TreeGetRowByIdOfTheLastRow(benchmark::State& state)
{
    TreeScene scene;
    scene.FillInCpp();
    scene.script.Run("find = function() return tree:GetRowById('g100000') end");
    for (auto _ : state) {
        lua_getglobal(scene.script.L, "find");
        lua_call(scene.script.L, 0, 1);
        benchmark::DoNotOptimize(lua_touserdata(scene.script.L, -1));
        lua_pop(scene.script.L, 1);
    }
}
BENCHMARK(BM_TreeGetRowByIdOfTheLastRow)->Unit(benchmark::kMicrosecond);

// One screen of open rows, scrolled to the middle, repainted.
void PaintScreen(benchmark::State& state, bool drawCells)
{
    TreeScene scene;
    scene.FillInCpp();
    scene.tree->OpenAllTopLevelRows();
    if (drawCells)
        scene.script.Run(
            "local black = {red = 0, green = 0, blue = 0, alpha = 1} "
            "tree:BindQelOperation(tree.mctDrawCell, function(context, row, column, rect) "
            "  tree:DrawCellString(context, rect, row:GetID() .. ':' .. column, black) end)");
    scene.window->UI_Show(true);
    scene.tree->ScrollRowIntoView(scene.tree->GetRow(5), true);
    bench::PaintWindow(scene.widget());
    for (auto _ : state) {
        scene.tree->UI_Invalidate();
        bench::PaintWindow(scene.widget());
    }
}

void BM_TreePaintScreenWithScriptCells(benchmark::State& state) { PaintScreen(state, true); }
BENCHMARK(BM_TreePaintScreenWithScriptCells)->Unit(benchmark::kMicrosecond);

void BM_TreePaintScreenWithoutCells(benchmark::State& state) { PaintScreen(state, false); }
BENCHMARK(BM_TreePaintScreenWithoutCells)->Unit(benchmark::kMicrosecond);

}
