// 10,000 windowless sub views against 10,000 plain QWidgets in one window: building, showing with the first paint,
// repainting after moving them all, and C++ heap bytes per node.
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_SubView.h"
#include "toolkit/qelui/vellam/Vellam.h"
#include "bench/support/QtScenes.h"

#include <vector>

namespace {

using namespace qelui::ui;

// Lays out the same grid of small filled squares twice, once as sub views and once as child
// QWidgets, and registers both scenes with the shared benchmark support. cell gives both their
// positions, and both use one colour, so they draw the same picture. The scenes have matching
// members, so one template can take either: the constructor builds, Show paints for the first
// time, and Change moves every node and paints again.
constexpr int kNodes = 10000;
constexpr int kColumns = 100;
constexpr int kSide = 8;

RectF cell(int i, float shift)
{
    // Nodes sit 8 pixels apart and are 7 wide, which leaves a one-pixel gap. Node 250 is in column
    // 50 of row 2, so it starts at x 400 plus the shift and y 16.
    return RectF(static_cast<float>(i % kColumns * kSide) + shift, static_cast<float>(i / kColumns * kSide),
                 kSide - 1, kSide - 1);
}

// A sub view that fills itself, as the QWidgets fill their background.
class FilledView : public UI_SubView {
public:
    void UI_Draw(qelui::vellam::Vellam& context) override
    {
        // Fills the view's local rectangle, so moving the view needs no change here.
        context.GetSurface()->FillRect(UI_GetLocalRectF(), {0.2f, 0.4f, 0.8f, 1});
    }
};

struct NodeScene {
    static constexpr int kElements = kNodes;
    static constexpr const char* kCounterName = "heap_bytes_per_node";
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
    // The cast is unchecked: the platform window has to be a QWidget.
    QWidget& widget() const { return *static_cast<QWidget*>(window->GetPlatformWindow()); }
    void Show()
    {
        window->UI_Show(true);
        bench::PaintWindow(widget());
    }
    void Change(bool flip)
    {
        // Positions are worked out from the flag and not from the last position, so repeated calls
        // swing between two places and never drift. Passing the same flag twice moves nothing.
        const float shift = flip ? 1.0f : 0.0f;
        for (int i = 0; i < kNodes; ++i)
            views[i]->UI_SetLocalRectF(cell(i, shift));
        bench::PaintWindow(widget());
    }
};

struct WidgetScene {
    static constexpr int kElements = kNodes;
    static constexpr const char* kCounterName = "heap_bytes_per_node";
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // The window owns the children as their Qt parent; these pointers only reach them and must not
    // be deleted.
    std::vector<QWidget*> widgets;

    WidgetScene()
    {
        window->resize(kColumns * kSide + 10, kNodes / kColumns * kSide);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor::fromRgbF(0.2f, 0.4f, 0.8f));
        widgets.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            auto* child = new QWidget(window.get());
            // A plain child widget does not fill its own background by default, so without this
            // the palette colour would not be painted.
            child->setAutoFillBackground(true);
            child->setPalette(palette);
            const RectF r = cell(i, 0);
            child->setGeometry(static_cast<int>(r.left), static_cast<int>(r.top), kSide - 1, kSide - 1);
            widgets.push_back(child);
        }
    }
    void Show()
    {
        window->show();
        bench::PaintWindow(*window);
    }
    void Change(bool flip)
    {
        const float shift = flip ? 1.0f : 0.0f;
        for (int i = 0; i < kNodes; ++i)
            widgets[i]->move(static_cast<int>(cell(i, shift).left), i / kColumns * kSide);
        bench::PaintWindow(*window);
    }
};

// Registration runs during static initialisation, before main, with the sub views first.
const bool registered = bench::RegisterScene<NodeScene>("NodeScene", "RepaintAfterMovingAll", 10, 10, 10) &&
                        // 10,000 widgets take tens of seconds to paint: one round is enough.
                        bench::RegisterScene<WidgetScene>("WidgetScene", "RepaintAfterMovingAll", 10, 1, 1);

}
