// Costs that grow with a size: a tab well of N tabs built tab by tab; a popup N pixels tall painted in a 300x200
// window; layouts of splitter chains N deep and of N frames loaded into a workspace; a saved window of N x N pixels
// restored and painted. Each prints the time, and the process's peak memory so far (sizes run smallest first).
#include "bench/support/QtScenes.h"
#include "toolkit/qelcore/proplist/PropListFile.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/controls/UI_Popup.h"
#include "toolkit/qelui/controls/UI_TabWell.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelworkspace/qt/MainWindowView.h"
#include "toolkit/workspacescript/WorkspaceScript.h"

#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using qelcore::proplist::PropList;
using qelui::ui::RectF;

// The process's peak resident memory in MiB, as the kernel counts it.
double peakMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024;
    }
    return 0;
}

void BM_TabWellBuiltTabByTab(benchmark::State& state)
{
    bench::EnsureApplication();
    const auto tabs = static_cast<int32_t>(state.range(0));
    boost::intrusive_ptr<qelui::ui::OS_Window> window(new qelui::ui::OS_Window);
    window->UI_SetLocalRectF(RectF(0, 0, 800, 100));
    for (auto _ : state) {
        boost::intrusive_ptr<qelui::controls::UI_TabWell> well(new qelui::controls::UI_TabWell(nullptr, false));
        well->UI_SetLocalRectF(RectF(0, 0, 800, 100));
        window->ChildPushBack(well);
        for (int32_t i = 0; i < tabs; ++i)
            well->AddTab(i, u"Tab " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)), true, false, false, false);
        state.PauseTiming();
        window->ChildRemove(well.get());
        state.ResumeTiming();
    }
    state.counters["us_per_tab"] = benchmark::Counter(static_cast<double>(tabs) * 1e-6,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_TallPopupPainted(benchmark::State& state)
{
    bench::EnsureApplication();
    boost::intrusive_ptr<qelui::ui::OS_Window> window(new qelui::ui::OS_Window);
    window->UI_SetLocalRectF(RectF(0, 0, 300, 200));
    boost::intrusive_ptr<qelui::controls::UI_Popup> popup(new qelui::controls::UI_Popup);
    popup->AddItem(u"one");
    popup->UI_SetLocalRectF(RectF(0, 0, 100, static_cast<float>(state.range(0))));
    window->ChildPushBack(popup);
    window->UI_Show(true);
    auto* widget = static_cast<QWidget*>(window->GetPlatformWindow());
    for (auto _ : state)
        bench::PaintWindow(*widget);
    state.counters["peak_MiB"] = peakMiB();
    window->UI_Show(false);
}

// The holder of one part of a layout: a frame of one tab, or a splitter of two parts.
PropList frame()
{
    PropList holder;
    PropList& record = *holder.NewSubList("Frame");
    record.SetStringListValue("TabIDs", {u"A"});
    record.SetFloatValue("CurrTab", 0);
    record.SetBooleanValue("Vis", true);
    return holder;
}

PropList split(bool orient, const PropList& first, const PropList& second)
{
    PropList holder;
    PropList& record = *holder.NewSubList("Splitter");
    record.SetBooleanValue("Orient", orient);
    record.SetFloatValue("Place", 0.5f);
    *record.NewSubList("Sub1") = first;
    *record.NewSubList("Sub2") = second;
    return holder;
}

// N frames, each splitter's second part the next splitter: N - 1 deep.
PropList chain(int frames)
{
    PropList tree = frame();
    for (int i = 1; i < frames; ++i)
        tree = split(i % 2 == 1, frame(), tree);
    return tree;
}

// N frames in a balanced tree.
PropList balanced(int frames, bool orient = false)
{
    if (frames == 1)
        return frame();
    return split(orient, balanced(frames / 2, !orient), balanced(frames - frames / 2, !orient));
}

std::string layoutFile(const PropList& tree, int width, int height)
{
    PropList state;
    state.SetStringValue("QEL_Wrkspce", u"1.2");
    PropList& window = *state.NewSubList("TopLevelFrame-0");
    const std::u16string w = qelcore::utility::AsciiToUTF16(std::to_string(width));
    const std::u16string h = qelcore::utility::AsciiToUTF16(std::to_string(height));
    window.SetStringListValue("SzPos", {u"0", u"0", w, h});
    for (const char* key : {"Splitter", "Frame"}) {
        if (const PropList* record = tree.GetSubList(key))
            *window.NewSubList(key) = *record;
    }
    const std::string file = (std::filesystem::temp_directory_path() / "bench_layout.json").string();
    qelcore::proplist::utils::WritePropListFile(file, state);
    return file;
}

// Loads the layout into a shown workspace window, and paints it.
void loadLayout(benchmark::State& state, const std::string& file)
{
    bench::EnsureApplication();
    for (auto _ : state) {
        std::ostringstream out, err;
        toolkit::workspacescript::WorkspaceScript script(out, err);
        std::istringstream lines("window 1000 700\ntype A\nload " + file + "\n");
        if (script.Run(lines) != 0)
            state.SkipWithError(err.str().c_str());
        bench::PaintWindow(script.GetView());
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peakMiB();
}

void BM_SplitterChainLoaded(benchmark::State& state)
{
    loadLayout(state, layoutFile(chain(static_cast<int>(state.range(0))), 1000, 700));
}

void BM_FramesLoaded(benchmark::State& state)
{
    loadLayout(state, layoutFile(balanced(static_cast<int>(state.range(0))), 1000, 700));
}

void BM_SavedWindowRestored(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    loadLayout(state, layoutFile(frame(), side, side));
}

}

BENCHMARK(BM_TabWellBuiltTabByTab)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TallPopupPainted)->Arg(1000)->Arg(1 << 20)->Arg(1 << 22)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SplitterChainLoaded)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FramesLoaded)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SavedWindowRestored)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);
