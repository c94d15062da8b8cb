// The top-level windows a test opens, kept until the test ends, and the window that is in front.
#pragma once

#include "toolkit/qelui/ui/OS_Window.h"

#include <boost/intrusive_ptr.hpp>

#include <filesystem>
#include <vector>

class QWidget;

namespace qellua::testing {

class TestWindows {
public:
    TestWindows() = default;
    // Closes the windows still open.
    ~TestWindows();
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    // A new shown top-level window of the size, whose tree starts at the window itself; it becomes the active
    // window, as a window a user opens does.
    boost::intrusive_ptr<qelui::ui::OS_Window> NewWindow(float width, float height);
    // The newest shown window of the test, else the active window, else any shown top-level widget; null for none.
    QWidget* Front() const;
    // Where a user's keys go: an open popup menu, else the running modal dialog, else the active window, else the
    // front window; null for none.
    QWidget* KeyWindow() const;
    // The widget of the key window that has (or last had) the keyboard focus, else the key window.
    QWidget* Focused() const;
    void CloseAll();

private:
    std::vector<boost::intrusive_ptr<qelui::ui::OS_Window>> windows_;
};

// Writes a PNG picture of the widget's window; false when it could not be written.
bool GrabWindow(QWidget& widget, const std::filesystem::path& file);

}
