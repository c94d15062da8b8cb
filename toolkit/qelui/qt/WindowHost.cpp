// A window's native widget: made with the window, freed by the event loop after it.
#include "toolkit/qelui/qt/WindowHost.h"

#include "toolkit/qelcore/utility/QtText.h"
#include "toolkit/qelui/qt/HostWidget.h"
#include "toolkit/qelui/qt/NativeChild.h"
#include "toolkit/qelui/ui/OS_Window.h"

#include <algorithm>
#include <cmath>

namespace qelui::ui {

using qelcore::utility::FromQString;
using qelcore::utility::ToQString;

namespace {

// Child windows are plain widgets, and the other kinds are native windows of their own. Attach
// passes these flags again whenever it changes the parent.
Qt::WindowFlags flagsFor(OS_Window::Kind kind)
{
    switch (kind) {
    case OS_Window::Kind::Child: return Qt::Widget;
    case OS_Window::Kind::Popup: return Qt::Tool | Qt::FramelessWindowHint;
    case OS_Window::Kind::Dialog: return Qt::Dialog;
    case OS_Window::Kind::TopLevel: break;
    }
    return Qt::Window;
}

// No window system shows a larger window (X11 keeps sizes in 16 bits), and its pixels would cost gigabytes.
constexpr int kLargestWindow = 32767;

QRect outwards(const qelcore::geom::RectF& rect)
{
    const qelcore::geom::Rect32 r = qelcore::geom::RoundOutwards(rect);
    return QRect(r.left, r.top, r.width, r.height);
}

}

// The widget starts hidden, and Place or Attach alone does not show it: a window appears through
// SetShown.
WindowHost::WindowHost(OS_Window& window) : window_(window), widget_(new HostWidget(&window, flagsFor(window.GetKind())))
{
    widget_->hide();
}

// The widget may be in the middle of handling an event when its window goes, so it is cut off from
// the window first and deleted only by the event loop. Taking it out of its parent keeps it from
// being destroyed along with that parent in the meantime.
WindowHost::~WindowHost()
{
    if (!widget_)
        return;
    widget_->Forget();
    NativeChild::ReleaseAllFrom(widget_);
    widget_->hide();
    widget_->setParent(nullptr);
    widget_->deleteLater();
}

QWidget* WindowHost::Widget() const { return widget_; }

void WindowHost::Attach(QWidget* parent)
{
    if (!widget_ || widget_->parentWidget() == parent)
        return;
    // Read before the change, because setParent hides the widget. A child under a hidden parent is
    // not visible either, so the widget's own hidden flag is asked instead of isVisible.
    const bool visible = !widget_->isHidden();
    widget_->setParent(parent, flagsFor(window_.GetKind()));
    widget_->setVisible(visible);
}

void WindowHost::Place(const qelcore::geom::RectF& frame)
{
    if (!widget_)
        return;
    const QRect rect = outwards(frame);
    // A child may have an empty rectangle. Other kinds are kept between 1 and kLargestWindow
    // pixels a side: a width of 0 becomes 1, 40000 becomes 32767, and the position stays as given.
    if (window_.GetKind() == OS_Window::Kind::Child)
        widget_->setGeometry(rect);
    else
        widget_->setGeometry(rect.x(), rect.y(), std::clamp(rect.width(), 1, kLargestWindow),
                             std::clamp(rect.height(), 1, kLargestWindow));
}

void WindowHost::SetShown(bool shown)
{
    if (widget_)
        widget_->setVisible(shown);
}

void WindowHost::SetTitle(const std::u16string& title)
{
    if (widget_)
        widget_->setWindowTitle(ToQString(title));
}

std::u16string WindowHost::Title() const { return widget_ ? FromQString(widget_->windowTitle()) : std::u16string(); }

void WindowHost::Invalidate(const qelcore::geom::RectF& rect)
{
    if (widget_)
        widget_->update(outwards(rect));
}

// Paints before returning, where Invalidate only queues an update that Qt may merge with others.
void WindowHost::UpdateNow()
{
    if (widget_)
        widget_->repaint();
}

void WindowHost::Activate()
{
    if (!widget_)
        return;
    widget_->raise();
    widget_->activateWindow();
}

void WindowHost::SetFocus()
{
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

}
