// A script-backed panel drawing a 200-rectangle chart in its draw function, painted 1,000 times, beside a native
// panel drawing the same; and the state of 500 commands asked through 20 script attachments beside 20 native ones.
// Each script figure carries its ratio to the native one measured just before it ("x_native").
#include "bench/support/BindingsState.h"

#include "qellua/workspace/LuaCmdAttachment.h"
#include "qellua/workspace/ScriptWorkspace.h"

#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/vellam/Vellam.h"
#include "toolkit/qelworkspace/workspace/WorkspaceUtils.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

namespace qw = qelworkspace::workspace;

// The script chunks below repeat these sizes as plain numbers (0 to 199 bars, 0 to 19 attachments,
// blocks of 25), so a change here must be made there too, or the two variants stop doing equal
// work.
constexpr int kPaints = 1000;
constexpr int kBars = 200;
constexpr int kCommands = 500;
constexpr int kAttachments = 20;
// 500 / 20 gives 25. The division must leave no remainder, or the last ids would fall in no
// attachment's block.
constexpr int kCommandsPerAttachment = kCommands / kAttachments;

// Seconds per iteration of the native variant of each pair, for the script variant's ratio.
double nativePaint = 0;
double nativeEnablement = 0;

// A workspace of the benchmark's own, so that no layout folders are made; never torn down, as the application.
qw::Workspace& BenchWorkspace()
{
    // The application comes first because the workspace and its window are built on it. Later
    // calls return the one already made.
    bench::StartBindingsApplication();
    static kirn::workspace::Workspace* workspace = [] {
        auto* made = new kirn::workspace::Workspace;
        made->GetMainTopLevelWindow()->SetClientSize(800, 600);
        return made;
    }();
    return *workspace;
}

// Bars stand on the line y = 100 and grow upwards: bar 49 has top 51 and height 49, while bar 50
// starts again at top 100 with height 0. Bar 199 begins at 398 and so ends at 400, the width Paint
// gives the panel.
qelui::ui::RectF Bar(int index)
{
    return {static_cast<float>(index * 2), static_cast<float>(100 - index % 50), 2, static_cast<float>(index % 50)};
}

// The chart in C++: the background and the bars.
class NativeChartPanel : public qw::TabPanel {
public:
    using TabPanel::TabPanel;
    void UI_Draw(qelui::vellam::Vellam& context) override
    {
        qelui::vellam::SurfaceInterface* surface = context.GetSurface();
        surface->FillRect(UI_GetLocalRectF(false), qelui::ui::GetColor(qelui::ui::kColor_TabBackground));
        const qelui::vellam::ColorRGBA colour{0.2f, 0.5f, 0.9f, 1};
        for (int bar = 0; bar < kBars; ++bar)
            surface->FillRect(Bar(bar), colour);
        // The qualified name runs the base node's drawing directly; a virtual call would come back
        // to this override without end.
        UI_Node::UI_Draw(context);
    }
};

class NativeChartCreator : public qw::TabCreator {
public:
    // This name is the key the tab is later asked for by, so it must match the one in
    // BM_NativePanelChart.
    NativeChartCreator() : TabCreator("nativeChart") {}
    qw::TabPanelP CreateTabPanel(qw::Workspace* workspace, qw::WorkspaceFrameBase* frame) override
    {
        return new NativeChartPanel(workspace, frame, "nativeChart", u"Native chart");
    }
};

template <typename Body>
double SecondsOf(Body&& body)
{
    // A steady clock never steps backwards, so an adjustment of the system time cannot spoil a
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The native variant keeps its seconds per iteration; the script variant reports its ratio to them.
void ReportRatio(benchmark::State& state, double seconds, double& native, bool script)
{
    // Dividing by the iterations makes runs of different length comparable: 0.6 s native and 1.8 s
    // script, over 3 iterations each, become 0.2 and 0.6, and x_native is 3.
    const double perIteration = seconds / static_cast<double>(state.iterations());
    // The native figure is 0 until its benchmark has run, as when a filter picks the script
    // variant alone; no ratio is reported then.
    if (script && native > 0)
        state.counters["x_native"] = perIteration / native;
    else
        native = perIteration;
}

// Both panels are drawn by direct calls on the same kind of offscreen surface, without paint
// events, so the figures differ by the draw functions and not by the window system.
void Paint(benchmark::State& state, qw::TabPanel& panel, double& native, bool script)
{
    panel.UI_SetLocalRectF({0, 0, 400, 200});
    qelui::vellam::SupplierInterface* supplier = qelui::ui::UI_NodeManager::Get()->GetOSDrawSupplier();
    // The context gets only a raw pointer to the surface, so the surface is declared first and
    // destroyed last.
    const qelui::vellam::SurfaceP surface = supplier->CreateOffscreenSurface(400, 200, false);
    qelui::vellam::Vellam context(supplier, surface.get());
    double seconds = 0;
    for (auto _ : state) {
        seconds += SecondsOf([&] {
            for (int paint = 0; paint < kPaints; ++paint)
                panel.UI_Draw(context);
        });
    }
    ReportRatio(state, seconds, native, script);
    state.counters["paints"] = kPaints;
}

void BM_NativePanelChart(benchmark::State& state)
{
    qw::Workspace& workspace = BenchWorkspace();
    // The creator has to be known before the tab is requested, since the returned panel is
    // dereferenced at once.
    workspace.RegisterTabCreator(std::make_unique<NativeChartCreator>());
    Paint(state, *qw::WorkspaceUtils::CreateOrReanimateTab(&workspace, "nativeChart"), nativePaint, false);
}

void BM_ScriptPanelChart(benchmark::State& state)
{
    qw::Workspace& workspace = BenchWorkspace();
    bench::BindingsState script;
    qellua::workspace::luaopen_qelluaWorkspace(script.L, &workspace);
    lua_settop(script.L, 0);
    // The bar tables and the colour are built once and captured by the draw function, so a paint
    // pays for the 200 PaintRect calls and not for making tables.
    script.Run(R"(
        local W = qelWorkspace local TP = require 'qellua.qelTabPanel'
        require 'qellua.vellam.qelVellam' require 'qellua.vellam.qelSurfaceInterface' require 'vellam.RectF32'
        require 'vellam.ColorRGBA'
        local bars = {}
        for i = 0, 199 do bars[#bars + 1] = {left = i * 2, top = 100 - i % 50, width = 2, height = i % 50} end
        local colour = {red = 0.2, green = 0.5, blue = 0.9, alpha = 1}
        W.RegisterTabCreator('scriptChart', 'Script chart', function(h)
            h:bindQelOperation(TP.uiDraw, function(ctx)
                local s = ctx:GetSurface()
                for i = 1, #bars do s:PaintRect(bars[i], colour) end
            end)
        end)
        W.CreateTab('scriptChart')
    )");
    Paint(state, *qw::WorkspaceUtils::FindFirstTabOfType(&workspace, "scriptChart"), nativePaint, true);
    // The panel goes while its script can still hear it.
    qw::WorkspaceUtils::CloseTab(&workspace, qw::WorkspaceUtils::FindFirstTabOfType(&workspace, "scriptChart"));
    // Qt carries out deferred deletions from its event loop, and none runs here. Sending them by
    // hand destroys such objects now, before the script state closes at the end of the function.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    workspace.UnregisterTabCreator("scriptChart");
    qellua::workspace::TerminateWorkspace();
}

// Answers for its own block of command ids.
class NativeAttachment : public kirn::uisupport::CommandAttachment {
public:
    explicit NativeAttachment(int32_t first) : first_(first) {}
    bool DoHandleCommand(int32_t) override { return false; }
    bool DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string&) override
    {
        // With first_ 25 this answers for 25 to 49 and disclaims 50, which belongs to the next
        // block.
        if (commandId < first_ || commandId >= first_ + kCommandsPerAttachment)
            return false;
        enabled = commandId % 2 == 0;
        checked = false;
        return true;
    }

private:
    int32_t first_;
};

void AskEveryCommand(benchmark::State& state, kirn::uisupport::CommandHandler& handler, double& native, bool script)
{
    double seconds = 0;
    int enabledCount = 0;
    for (auto _ : state) {
        seconds += SecondsOf([&] {
            // The answers start afresh for each command, so an id nobody claims counts as
            // disabled. One iteration finds the 250 even ids enabled.
            for (int32_t command = 0; command < kCommands; ++command) {
                bool enabled = false;
                bool checked = false;
                std::u16string text;
                handler.CommandEnabled(command, enabled, checked, text);
                enabledCount += enabled ? 1 : 0;
            }
        });
    }
    // Using the count keeps the compiler from discarding the queries as work without a result.
    benchmark::DoNotOptimize(enabledCount);
    ReportRatio(state, seconds, native, script);
    state.counters["commands"] = kCommands;
}

void BM_NativeAttachmentsEnablement(benchmark::State& state)
{
    kirn::uisupport::CommandHandler handler;
    for (int attachment = 0; attachment < kAttachments; ++attachment)
        handler.AddAttachment(new NativeAttachment(attachment * kCommandsPerAttachment));
    AskEveryCommand(state, handler, nativeEnablement, false);
}

void BM_ScriptAttachmentsEnablement(benchmark::State& state)
{
    bench::BindingsState script;
    auto handler = std::make_unique<kirn::uisupport::CommandHandler>();
    // The table is global so that the loop below can fetch it from C++. Each pair of functions
    // captures its own first, matching the native blocks.
    script.Run(R"(
        attachments = {}
        for a = 0, 19 do
            local first = a * 25
            attachments[#attachments + 1] = {
                doCmdEnable = function(self, id)
                    if id < first or id >= first + 25 then return {isHandled = false} end
                    return {isHandled = true, isEnabled = id % 2 == 0}
                end,
                doCmdHandle = function(self, id) return {isHandled = false} end,
            }
        end
    )");
    // Lua arrays start at 1, so entry 1 holds the block from 0 and entry 20 the one from 475.
    for (int attachment = 1; attachment <= kAttachments; ++attachment) {
        lua_getglobal(script.L, "attachments");
        lua_rawgeti(script.L, -1, attachment);
        qel::lua::uisupport::InstallCmdAttachment(script.L, -1, handler.get());
        lua_settop(script.L, 0);
    }
    AskEveryCommand(state, *handler, nativeEnablement, true);
    // The handler goes while the Lua state is still open, because its attachments are backed by
    // tables of that state.
    handler.reset();
}

}

// Benchmarks run in the order of registration, so each native one must stay ahead of its script
// partner, which divides by its figure.
BENCHMARK(BM_NativePanelChart)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScriptPanelChart)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NativeAttachmentsEnablement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptAttachmentsEnablement)->Unit(benchmark::kMillisecond);
