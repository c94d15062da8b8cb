// The native window of an OS_Window: one QWidget that draws the window's nodes and hands them the input.
#pragma once

#include "toolkit/qelcore/geom/Geometry.h"

#include <QPointer>

#include <memory>
#include <string>

class QWidget;

namespace qelui::ui {

class OS_Window;
class HostWidget;

class WindowHost {
public:
    explicit WindowHost(OS_Window& window);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    QWidget* Widget() const;
    // Puts a child window's widget into the widget of the window above it (or takes it out, for null).
    void Attach(QWidget* parent);
    void Place(const qelcore::geom::RectF& frame);
    void SetShown(bool shown);
    void SetTitle(const std::u16string& title);
    std::u16string Title() const;
    void Invalidate(const qelcore::geom::RectF& rect);
    void UpdateNow();
    void Activate();
    void SetFocus();

private:
    OS_Window& window_;
    // Freed by the event loop, never inside its own event; null once a parent widget freed it first.
    QPointer<HostWidget> widget_;
};

}
