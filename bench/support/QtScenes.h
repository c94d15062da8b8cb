// Benchmarks of scenes in offscreen Qt windows: building one (with its heap bytes per element), showing it with its
// first paint, and repainting it after a change. A scene has kElements, kCounterName, Show() and Change(bool).
#pragma once

#include "bench/support/HeapCounting.h"
#include "toolkit/qelui/qt/Application.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>

namespace bench {

// Made once and never destroyed: Qt must not be torn down among the program's static destructors.
inline void EnsureApplication()
{
    static QApplication* application = [] {
        static int argc = 1;
        static char name[] = "bench_toolkit";
        static char* argv[] = {name, nullptr};
        return qelui::qt::MakeApplication(argc, argv, qelui::qt::PlatformChoice::Offscreen).release();
    }();
    benchmark::DoNotOptimize(application);
}

// Lets the event loop take in what changed, then paints the whole window.
inline void PaintWindow(QWidget& window)
{
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(window.grab());
}

// Frees the scene, and the widgets it left to the event loop, off the clock.
template <typename Scene>
void Discard(std::unique_ptr<Scene>& scene, benchmark::State& state)
{
    state.PauseTiming();
    scene.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
}

template <typename Scene>
void BuildScene(benchmark::State& state)
{
    EnsureApplication();
    for (auto _ : state) {
        const int64_t before = HeapBytes();
        auto scene = std::make_unique<Scene>();
        state.counters[Scene::kCounterName] = static_cast<double>(HeapBytes() - before) / Scene::kElements;
        Discard(scene, state);
    }
}

template <typename Scene>
void ShowScene(benchmark::State& state)
{
    EnsureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        scene->Show();
        Discard(scene, state);
    }
}

template <typename Scene>
void RepaintScene(benchmark::State& state)
{
    EnsureApplication();
    Scene scene;
    scene.Show();
    bool flip = false;
    for (auto _ : state)
        scene.Change(flip = !flip);
}

// Registers Build<NAME>, ShowAndFirstPaint<NAME> and CHANGE<NAME> with their rounds.
template <typename Scene>
bool RegisterScene(const std::string& name, const std::string& change, int buildRounds, int showRounds,
                   int changeRounds)
{
    const auto add = [&name](const std::string& what, void (*run)(benchmark::State&), int rounds) {
        benchmark::RegisterBenchmark((what + "<" + name + ">").c_str(), run)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(rounds);
    };
    add("Build", &BuildScene<Scene>, buildRounds);
    add("ShowAndFirstPaint", &ShowScene<Scene>, showRounds);
    add(change, &RepaintScene<Scene>, changeRounds);
    return true;
}

}
