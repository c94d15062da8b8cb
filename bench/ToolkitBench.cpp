// 10,000 windowless sub views against 10,000 plain QWidgets in one window: building, showing with the first paint,
// repainting after moving them all, and C++ heap bytes per node.
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_SubView.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

std::atomic<int64_t> heapBytes{0};

}

// Every C++ allocation of the program is counted, with its size kept in front of the block.
void* operator new(std::size_t size)
{
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block)
        throw std::bad_alloc();
    *block = size;
    heapBytes += static_cast<int64_t>(size);
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void operator delete(void* pointer) noexcept
{
    if (!pointer)
        return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
    heapBytes -= static_cast<int64_t>(*block);
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace {

using namespace qelui::ui;

constexpr int kNodes = 10000;
constexpr int kColumns = 100;
constexpr int kSide = 8;

// Made once and never destroyed: Qt must not be torn down among the program's static destructors.
void ensureApplication()
{
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_toolkit";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return made;
    }();
    benchmark::DoNotOptimize(application);
}

RectF cell(int i, float shift)
{
    return RectF(static_cast<float>(i % kColumns * kSide) + shift, static_cast<float>(i / kColumns * kSide),
                 kSide - 1, kSide - 1);
}

// Lets the event loop take in what changed, then paints the whole window.
void paint(QWidget& window)
{
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(window.grab());
}

// A sub view that fills itself, as the QWidgets fill their background.
class FilledView : public UI_SubView {
public:
    void UI_Draw(qelui::vellam::Vellam& context) override
    {
        context.GetSurface()->FillRect(UI_GetLocalRectF(), {0.2f, 0.4f, 0.8f, 1});
    }
};

struct NodeScene {
    boost::intrusive_ptr<OS_Window> window{new OS_Window};
    std::vector<boost::intrusive_ptr<FilledView>> views;

    NodeScene()
    {
        window->UI_SetLocalRectF(RectF(0, 0, kColumns * kSide + 10, kNodes / kColumns * kSide));
        views.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            views.emplace_back(new FilledView);
            views.back()->UI_SetLocalRectF(cell(i, 0));
            window->ChildPushBack(views.back());
        }
    }
    QWidget& widget() const { return *static_cast<QWidget*>(window->GetPlatformWindow()); }
    void show()
    {
        window->UI_Show(true);
        paint(widget());
    }
    void moveAll(float shift)
    {
        for (int i = 0; i < kNodes; ++i)
            views[i]->UI_SetLocalRectF(cell(i, shift));
        paint(widget());
    }
};

struct WidgetScene {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::vector<QWidget*> widgets;

    WidgetScene()
    {
        window->resize(kColumns * kSide + 10, kNodes / kColumns * kSide);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor::fromRgbF(0.2f, 0.4f, 0.8f));
        widgets.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            auto* child = new QWidget(window.get());
            child->setAutoFillBackground(true);
            child->setPalette(palette);
            const RectF r = cell(i, 0);
            child->setGeometry(static_cast<int>(r.left), static_cast<int>(r.top), kSide - 1, kSide - 1);
            widgets.push_back(child);
        }
    }
    void show()
    {
        window->show();
        paint(*window);
    }
    void moveAll(float shift)
    {
        for (int i = 0; i < kNodes; ++i)
            widgets[i]->move(static_cast<int>(cell(i, shift).left), i / kColumns * kSide);
        paint(*window);
    }
};

// Frees the scene, and the widgets it left to the event loop, off the clock.
template <typename Scene>
void discard(std::unique_ptr<Scene>& scene, benchmark::State& state)
{
    state.PauseTiming();
    scene.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
}

template <typename Scene>
void Build(benchmark::State& state)
{
    ensureApplication();
    for (auto _ : state) {
        const int64_t before = heapBytes;
        auto scene = std::make_unique<Scene>();
        state.counters["heap_bytes_per_node"] = static_cast<double>(heapBytes - before) / kNodes;
        discard(scene, state);
    }
}

template <typename Scene>
void ShowAndFirstPaint(benchmark::State& state)
{
    ensureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        scene->show();
        discard(scene, state);
    }
}

template <typename Scene>
void RepaintAfterMovingAll(benchmark::State& state)
{
    ensureApplication();
    Scene scene;
    scene.show();
    float shift = 0;
    for (auto _ : state)
        scene.moveAll(shift = shift == 0 ? 1.0f : 0.0f);
}

BENCHMARK_TEMPLATE(Build, NodeScene)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_TEMPLATE(Build, WidgetScene)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_TEMPLATE(ShowAndFirstPaint, NodeScene)->Unit(benchmark::kMillisecond)->Iterations(10);
// 10,000 widgets take tens of seconds to paint: one round is enough.
BENCHMARK_TEMPLATE(ShowAndFirstPaint, WidgetScene)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(RepaintAfterMovingAll, NodeScene)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_TEMPLATE(RepaintAfterMovingAll, WidgetScene)->Unit(benchmark::kMillisecond)->Iterations(1);

}
