// Drawing from scripts beside the same toolkit calls from C++, in one run: on a 1024x1024 offscreen surface,
// 100,000 PaintRect, 100,000 StrokePath of a four-segment path with a pen and 10,000 DrawString, each reported with
// the script's and the native time per call and their ratio; and a rectangle read from a script table and pushed back
// per call beside a plain table read in script.
#include "bench/support/BindingsState.h"

#include "qellua/ValueConverters.h"
#include "qellua/ui/DrawingText.h"
#include "qellua/ui/SupplierProxy.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using qelui::vellam::ColorRGBA;
using qelui::vellam::RectF;

constexpr int kSide = 1024;

// A script state with the drawing modules, the surface "s" (context "ctx") and the four-segment path "path" (a
// quadrilateral of about 60 units, the size of a panel's marks) with the pen "pen"; the same surface, path and pen
// for the native calls.
struct DrawingScene {
    DrawingScene()
    {
        script.Run("S = require 'qellua.vellam.qelSurfaceInterface' require 'qellua.vellam.qelSupplier' "
                   "Pen = require 'qellua.vellam.PenInterface' Path = require 'qellua.vellam.qelPathInterface'");
        supplier = qelui::ui::UI_NodeManager::Get()->GetOSDrawSupplier();
        qellua::vellam::PushSupplierProxy(script.L, supplier);
        lua_setglobal(script.L, "supplier");
        script.Run("ctx, s = supplier:CreateOffscreenSurface(" + std::to_string(kSide) + ", " + std::to_string(kSide) +
                   ", false) colour = {red = 0.2, green = 0.4, blue = 0.6, alpha = 1} "
                   "path = Path.newPath(ctx) path:MoveTo(10, 10) path:LineTo(70, 14) path:LineTo(74, 70) "
                   "path:LineTo(14, 74) path:LineTo(10, 10) pen = Pen.newPen(ctx, colour, 2)");
        surface = supplier->CreateOffscreenSurface(kSide, kSide, false);
        path = supplier->NewPath();
        path->MoveTo({10, 10});
        path->LineTo({70, 14});
        path->LineTo({74, 70});
        path->LineTo({14, 74});
        path->LineTo({10, 10});
        pen = supplier->NewPen(colour, 2);
    }
    ~DrawingScene() { script.Run("s:Release() ctx:Release()"); }

    static double Seconds(const std::function<void()>& run)
    {
        const Clock::time_point start = Clock::now();
        run();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    bench::BindingsState script;
    qelui::vellam::SupplierInterface* supplier = nullptr;
    qelui::vellam::SurfaceP surface;
    qelui::vellam::PathP path;
    qelui::vellam::PenP pen;
    const ColorRGBA colour{0.2f, 0.4f, 0.6f, 1};
};

// Runs the script loop and the native loop of `calls` calls each iteration, after one untimed round of each; the
// benchmark's time is both together.
void Compare(benchmark::State& state, int calls, const char* scriptLoop, const std::function<void()>& nativeLoop,
             DrawingScene& scene)
{
    const int chunk = scene.script.Compile(scriptLoop);
    // Untimed rounds first, so that neither side pays for the caches (glyphs, stroker) the other filled.
    scene.script.Call(chunk);
    nativeLoop();
    double scriptTotal = 0, nativeTotal = 0;
    for (auto _ : state) {
        scriptTotal += DrawingScene::Seconds([&] { scene.script.Call(chunk); });
        nativeTotal += DrawingScene::Seconds(nativeLoop);
    }
    const double perRun = static_cast<double>(state.iterations()) * calls;
    state.counters["script_ns_per_call"] = scriptTotal * 1e9 / perRun;
    state.counters["native_ns_per_call"] = nativeTotal * 1e9 / perRun;
    state.counters["ratio"] = nativeTotal > 0 ? scriptTotal / nativeTotal : 0;
}

void BM_PaintRect(benchmark::State& state)
{
    constexpr int kCalls = 100000;
    DrawingScene scene;
    Compare(state, kCalls,
            "local s, colour, rect = s, colour, {left = 0, top = 0, width = 0, height = 48} "
            "for i = 1, 100000 do rect.left = i % 960 rect.top = i % 970 rect.width = 32 + i % 16 s:PaintRect(rect, colour) end",
            [&] {
                for (int i = 1; i <= kCalls; ++i)
                    scene.surface->FillRect(RectF(static_cast<float>(i % 960), static_cast<float>(i % 970),
                                                  static_cast<float>(32 + i % 16), 48),
                                            scene.colour);
            },
            scene);
}

void BM_StrokePath(benchmark::State& state)
{
    constexpr int kCalls = 100000;
    DrawingScene scene;
    Compare(state, kCalls, "local s, path, pen = s, path, pen for i = 1, 100000 do s:StrokePath(path, pen) end",
            [&] {
                for (int i = 0; i < kCalls; ++i)
                    scene.surface->StrokePath(*scene.path, *scene.pen);
            },
            scene);
}

// As the binding draws a string: a brush and the default font of the size made for each call.
void BM_DrawString(benchmark::State& state)
{
    constexpr int kCalls = 10000;
    DrawingScene scene;
    const std::u16string fontName = qellua::vellam::DefaultFontName();
    Compare(state, kCalls,
            "local s, colour = s, colour for i = 1, 10000 do s:DrawString('Frame 1234: 16.7 ms', i % 900, 20 + i % 1000, "
            "colour, 0, 12) end",
            [&] {
                for (int i = 1; i <= kCalls; ++i) {
                    const qelui::vellam::BrushP brush = scene.supplier->NewBrush(scene.colour);
                    const qelui::vellam::FontP font = scene.supplier->NewFont(fontName, 0, 12);
                    scene.surface->DrawString(*brush, *font, u"Frame 1234: 16.7 ms",
                                              {static_cast<float>(i % 900), static_cast<float>(20 + i % 1000)},
                                              qelui::vellam::kTextAlignment_Left, qelui::vellam::kTextTruncation_None, 0);
                }
            },
            scene);
}

// A native function that reads its rectangle argument and pushes it back as a rectangle object.
int EchoRect(lua_State* L)
{
    RectF rect;
    qellua::vellam::GetRectF32FromLua(L, 1, rect);
    return qellua::vellam::PushRectF32ToLua(L, rect);
}

void RectLoop(benchmark::State& state, const char* loop)
{
    constexpr int kCalls = 100000;
    bench::BindingsState script;
    script.Run("require 'vellam.RectF32'");
    lua_register(script.L, "echoRect", EchoRect);
    const int chunk = script.Compile(loop);
    for (auto _ : state)
        script.Call(chunk);
    state.counters["ns_per_call"] = benchmark::Counter(double(kCalls) * 1e-9,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_RectReadAndPush(benchmark::State& state)
{
    RectLoop(state, "local echo, rect, sum = echoRect, {left = 1, top = 2, width = 3, height = 4}, 0 "
                    "for i = 1, 100000 do local r = echo(rect) sum = sum + r.width end");
}

void BM_RectPlainTableRead(benchmark::State& state)
{
    RectLoop(state, "local rect, sum = {left = 1, top = 2, width = 3, height = 4}, 0 "
                    "for i = 1, 100000 do sum = sum + rect.left + rect.top + rect.width + rect.height end");
}

}

BENCHMARK(BM_PaintRect)->Unit(benchmark::kMillisecond);
// One round each: a round of strokes or strings takes seconds.
BENCHMARK(BM_StrokePath)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DrawString)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RectReadAndPush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RectPlainTableRead)->Unit(benchmark::kMillisecond);
