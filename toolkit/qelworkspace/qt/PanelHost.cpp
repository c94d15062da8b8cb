// Panel hosts hear their widget's size, presses and focus, and the focus of the native widgets inside.
#include "toolkit/qelworkspace/qt/PanelHost.h"

#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/vellam/Vellam.h"
#include "toolkit/qelworkspace/workspace/Workspace.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace qelworkspace::qt {

// Has two sources: the event filter hears the host's own widget, and the application's focus
// signal hears widgets further inside, whose events do not pass through that filter.
class PanelHost::Watcher : public QObject {
public:
    explicit Watcher(PanelHost& host) : host_(host)
    {
        // Native children inside the panel, such as its text fields, take the focus themselves.
        if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            // The host's own widget is left out, because its FocusIn event already reports the
            // touch.
            connect(application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
                if (now && now != host_.Widget() && host_.Widget()->isAncestorOf(now))
                    Guarded([&] { host_.Touched(); });
            });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize: {
            const QWidget* widget = host_.Widget();
            Guarded([&] { host_.Resized(widget->width(), widget->height()); });
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::FocusIn: Guarded([&] { host_.Touched(); }); break;
        default: break;
        }
        return false;
    }

private:
    template <typename Function>
    void Guarded(Function&& function)
    {
        // The call can lead to a refresh that drops the host, and the host owns this watcher. The
        // extra reference keeps both alive until the call is back.
        const PanelHostP held = &host_;
        qelui::ui::UI_NodeManager::Get()->Guard(function);
    }

    PanelHost& host_;
};

PanelHost::PanelHost(const workspace::TabPanelP& panel) : panel_(panel), watcher_(std::make_unique<Watcher>(*this))
{
    ChildPushBack(panel_);
    Widget()->installEventFilter(watcher_.get());
}

PanelHost::~PanelHost()
{
    // The panel is counted and may outlive the host, so it is taken out of the child list rather
    // than left with a parent that is gone.
    Widget()->removeEventFilter(watcher_.get());
    ChildRemove(panel_.get());
}

void PanelHost::UI_Draw(qelui::vellam::Vellam& context)
{
    if (context.GetSurface())
        context.GetSurface()->FillRect(UI_GetLocalRectF(), qelui::ui::GetColor(qelui::ui::kColor_WindowBackground));
    OS_ViewContainer::UI_Draw(context);
}

void PanelHost::Resized(int width, int height)
{
    const qelcore::geom::RectF bounds(0, 0, static_cast<float>(width), static_cast<float>(height));
    UI_SetLocalRectF(bounds);
    const workspace::TabPanelP panel = panel_;
    panel->UI_SetLocalRectF(bounds);
    // 400 by 300 gives 0, 300 by 400 gives 1, and a square counts as 0. The panel is told only of
    // a change; the initial -1 makes the first real size count as one. A size with an empty side
    // leaves the last orientation standing.
    const int orientation = height > width ? 1 : 0;
    if (width > 0 && height > 0 && orientation != orientation_) {
        orientation_ = orientation;
        panel->NotifyOrientationChanged(orientation == 1);
    }
}

void PanelHost::Touched()
{
    // Held locally, since changing the focused panel may cost the host its own reference.
    const workspace::TabPanelP panel = panel_;
    if (workspace::Workspace* workspace = panel->GetWorkspace())
        workspace->SetFocusedTabPanel(panel.get());
}

}
