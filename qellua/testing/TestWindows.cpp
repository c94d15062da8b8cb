// Test windows and grabs.
#include "qellua/testing/TestWindows.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <QApplication>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace qellua::testing {

using qelui::ui::OS_Window;

// Keeps the windows a test opens alive and decides which widget a user's input would reach. New
// windows join the end of a list, and the front window is searched from that end, so the newest
// visible one wins. Key input asks in turn for a popup, a modal dialog and the active window
// before it falls back to the front window.
TestWindows::~TestWindows()
{
    CloseAll();
}

boost::intrusive_ptr<OS_Window> TestWindows::NewWindow(float width, float height)
{
    boost::intrusive_ptr<OS_Window> window(new OS_Window);
    window->UI_SetLocalRectF(qelui::ui::RectF(0, 0, width, height));
    window->UI_Show(true);
    auto* widget = static_cast<QWidget*>(window->GetPlatformWindow());
    widget->activateWindow();
    // The window system tells of the activation later; keys sent before then go here already.
    QApplication::setActiveWindow(widget);
    // The reference kept here holds the window until CloseAll, whatever the caller does with the
    // returned one.
    windows_.push_back(window);
    return window;
}

QWidget* TestWindows::Front() const
{
    for (auto window = windows_.rbegin(); window != windows_.rend(); ++window) {
        auto* widget = static_cast<QWidget*>((*window)->GetPlatformWindow());
        // A hidden window stays in the list, so it is skipped here and can be in front again once
        // shown.
        if (widget && widget->isVisible())
            return widget;
    }
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList all = QApplication::topLevelWidgets();
    const auto shown = std::find_if(all.begin(), all.end(), [](QWidget* widget) { return widget->isVisible(); });
    return shown == all.end() ? nullptr : *shown;
}

QWidget* TestWindows::KeyWindow() const
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (const OS_Window* modal = qelui::ui::UI_NodeManager::Get()->GetModalWindow()) {
        auto* widget = static_cast<QWidget*>(modal->GetPlatformWindow());
        // A modal window without a visible widget does not take the keys; the search goes on with
        // Qt's own modal widget.
        if (widget && widget->isVisible())
            return widget;
    }
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    return Front();
}

QWidget* TestWindows::Focused() const
{
    QWidget* window = KeyWindow();
    QWidget* focused = window ? window->focusWidget() : nullptr;
    // A window in which nothing has had the focus receives the keys itself.
    return focused ? focused : window;
}

void TestWindows::CloseAll()
{
    // Hidden before the references go, because a script's control may still hold the window and
    // keep it alive.
    for (const auto& window : windows_)
        window->UI_Show(false);
    windows_.clear();
}

bool GrabWindow(QWidget& widget, const std::filesystem::path& file)
{
    // For a child widget the picture still shows the whole top-level window.
    return widget.window()->grab().save(QString::fromStdString(file.string()), "PNG");
}

}
