// Control values from script: 100,000 slider values set from script, each telling a script change function, beside
// the same set in C++ with a C++ change function; 200 controls of ten kinds built and placed from script beside the
// same in C++.
#include "bench/support/BindingsState.h"

#include "qellua/ui/LuaUI_TabWell.h"

#include "toolkit/qelui/controls/UI_Checkbox.h"
#include "toolkit/qelui/controls/UI_ListBox.h"
#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelui/controls/UI_ProgressBar.h"
#include "toolkit/qelui/controls/UI_ScrollBar.h"
#include "toolkit/qelui/controls/UI_Slider.h"
#include "toolkit/qelui/controls/UI_StaticText.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

namespace controls = qelui::controls;
using qelui::ui::RectF;
using qelui::ui::UI_NodeP;

// setValues and buildControls repeat these counts as literals, and the item rates are computed
// from the constants, so they must change together.
constexpr int kValues = 100000;
constexpr int kControls = 200;

// Runs the chunk, kept under a registry reference, once per iteration with the argument.
class ScriptLoop {
public:
    explicit ScriptLoop(const char* chunk)
    {
        if (luaL_loadstring(script_.L, chunk) != 0)
            throw std::runtime_error(lua_tostring(script_.L, -1));
        chunk_ = luaL_ref(script_.L, LUA_REGISTRYINDEX);
    }

    void Run(bool argument)
    {
        // Pushes the function again each time, since lua_pcall takes it and the argument off the
        // stack and leaves no results.
        lua_rawgeti(script_.L, LUA_REGISTRYINDEX, chunk_);
        lua_pushboolean(script_.L, argument);
        if (lua_pcall(script_.L, 1, 0, 0) != 0)
            throw std::runtime_error(lua_tostring(script_.L, -1));
    }

    // A full collection. The benchmarks call it inside the timed loop, so the garbage of an
    // iteration is paid for there and does not build up, much as the C++ versions free their
    // controls within the iteration.
    void Collect() { lua_gc(script_.L, LUA_GCCOLLECT, 0); }

private:
    bench::BindingsState script_;
    int chunk_ = 0;
};

// The chunk's argument decides whether a change function is attached. Each value differs from the
// one before, and the assertion demands exactly one call per value, so a missed or doubled
// notification fails the run. The module itself is loaded by the first iteration; later ones get
// it from package.loaded.
const char* const setValues = R"(
  local qc = require 'qellua.qelcontrols'
  local notified = ...
  local slider = qc.NewSlider()
  slider:SetExtent(0, 100000)
  local count = 0
  if notified then slider:NotifyWhenChanged(function() count = count + 1 end) end
  for i = 1, 100000 do slider:SetNumericValue(i) end
  assert(not notified or count == 100000, count)
  slider:Release())";

void ValuesFromScript(benchmark::State& state, bool notified)
{
    ScriptLoop loop(setValues);
    for (auto _ : state) {
        loop.Run(notified);
        loop.Collect();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_ValuesFromScript(benchmark::State& state) { ValuesFromScript(state, false); }
BENCHMARK(BM_ValuesFromScript)->Unit(benchmark::kMillisecond);

void BM_ValuesFromScriptNotified(benchmark::State& state) { ValuesFromScript(state, true); }
BENCHMARK(BM_ValuesFromScriptNotified)->Unit(benchmark::kMillisecond);

void BM_ValuesInCppNotified(benchmark::State& state)
{
    bench::StartBindingsApplication();
    for (auto _ : state) {
        // The pointer is local to the iteration, so building and releasing the slider are timed,
        // as they are in the script version.
        const boost::intrusive_ptr<controls::UI_Slider> slider(new controls::UI_Slider());
        slider->SetExtent({0, kValues});
        int64_t count = 0;
        slider->NotifyWhenChanged([&count](const controls::MessageT&) { ++count; });
        for (int i = 1; i <= kValues; ++i)
            slider->SetValue(i);
        // Makes the count an observed result, so the compiler cannot discard the counting.
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ValuesInCppNotified)->Unit(benchmark::kMillisecond);

// Ten kinds in turn, each given what a dialog gives it, placed in a grid of ten columns.
const char* const buildControls = R"(
  local qc = require 'qellua.qelcontrols'
  local parent = qc.NewSubView()
  local make = {
    function() local c = qc.NewCheckbox() c:SetLabelText('Check') return c end,
    function() local c = qc.NewRadioButton() c:SetLabelText('Radio') return c end,
    function() local c = qc.NewPopup() c:AddItem('first') c:AddItem('second') c:AddItem('third') return c end,
    function() return qc.NewSlider() end,
    function() local c = qc.NewScrollBar(qc.ScrollBarFlag_Scroll_X) c:SetExtent(0, 100) return c end,
    function() local c = qc.NewProgressBar() c:SetProgress(30, 100) return c end,
    function() local c = qc.NewStaticText() c:SetStringValue('Static text') return c end,
    function() local c = qc.NewTextButton() c:SetLabelText('Button') return c end,
    function() return qc.NewListBox() end,
    function() local c = qc.NewTabWell() for i = 0, 2 do c:AddTab(i, 'Tab', false, false) end return c end,
  }
  for i = 0, 199 do
    local control = make[i % 10 + 1]()
    parent:ChildPushBack(control)
    control:UI_SetLocalRectF{left = i % 10 * 110, top = math.floor(i / 10) * 40, width = 104, height = 34}
  end
  parent:DeleteChildren()
  parent:Release())";

void BM_ControlsFromScript(benchmark::State& state)
{
    ScriptLoop loop(buildControls);
    for (auto _ : state) {
        // buildControls reads no argument, so the value passed has no effect.
        loop.Run(false);
        loop.Collect();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_ControlsFromScript)->Unit(benchmark::kMicrosecond);

// The cases follow the order of the make table in buildControls, shifted by one because Lua counts
// from 1: kind 7 is make[8]. Keep the two in step, with the same labels and settings, or the
// benchmarks no longer compare the same work. The new control is handed over in the returned
// UI_NodeP.
UI_NodeP MakeControl(int kind)
{
    switch (kind) {
    case 0: {
        auto* box = new controls::UI_Checkbox;
        box->SetLabelText(u"Check");
        return box;
    }
    case 1: {
        auto* radio = new controls::UI_RadioButton;
        radio->SetLabelText(u"Radio");
        return radio;
    }
    case 2: {
        auto* popup = new controls::UI_Popup(0, false);
        for (const char16_t* item : {u"first", u"second", u"third"})
            popup->AddItem(item);
        return popup;
    }
    case 3: return new controls::UI_Slider;
    case 4: {
        auto* bar = new controls::UI_ScrollBar(controls::UI_ScrollBar::kScrollX);
        bar->SetExtent({0, 100});
        return bar;
    }
    case 5: {
        auto* progress = new controls::UI_ProgressBar;
        progress->SetProgress(30, 100);
        return progress;
    }
    case 6: {
        auto* text = new controls::UI_StaticText;
        text->SetValue(u"Static text");
        return text;
    }
    case 7: {
        auto* button = new controls::UI_TextButton;
        button->SetLabelText(u"Button");
        return button;
    }
    case 8: return new controls::UI_ListBox(false, false, false, false);
    // Kind 9 comes here, since the caller passes i % 10. Its three tabs are numbered 0 to 2 as in
    // the script.
    default: {
        auto* well = new qellua::ui::LuaUI_TabWell(false);
        for (int i = 0; i < 3; ++i)
            well->AddTab(i, u"Tab", false, false, false, false);
        return well;
    }
    }
}

void BM_ControlsInCpp(benchmark::State& state)
{
    bench::StartBindingsApplication();
    for (auto _ : state) {
        const UI_NodeP parent(new qelui::ui::UI_SubView());
        for (int i = 0; i < kControls; ++i) {
            // 200 controls over ten kinds make 20 of each.
            const UI_NodeP control = MakeControl(i % 10);
            parent->ChildPushBack(control);
            // The integer division i / 10 gives the row, matching math.floor in the script:
            // control 37 lands at 770, 120.
            control->UI_SetLocalRectF(RectF(float(i % 10 * 110), float(i / 10 * 40), 104, 34));
        }
        parent->DeleteChildren();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_ControlsInCpp)->Unit(benchmark::kMicrosecond);

}
