// Test helpers: a shown window, mouse input at window points through QTest, grabs and the console log.
#pragma once

#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelui/ui/OS_Window.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace toolkit_tests {

using namespace qelui::ui;

inline boost::intrusive_ptr<OS_Window> shownWindow(float width, float height)
{
    boost::intrusive_ptr<OS_Window> window(new OS_Window);
    window->UI_SetLocalRectF(RectF(0, 0, width, height));
    window->UI_Show(true);
    return window;
}

// Null once the widget has been destroyed, so click and grab need a window whose widget still
// lives.
inline QWidget* widgetOf(const OS_Window& window) { return static_cast<QWidget*>(window.GetPlatformWindow()); }

// The frame is relative to the parent: a child at (60, 40) in a panel at (20, 10) sits at (80, 50)
// in the window.
inline boost::intrusive_ptr<UI_SubView> childView(UI_Node& parent, const RectF& frame)
{
    boost::intrusive_ptr<UI_SubView> view(new UI_SubView);
    view->UI_SetLocalRectF(frame);
    parent.ChildPushBack(view);
    return view;
}

inline void click(const OS_Window& window, int x, int y)
{
    QTest::mouseClick(widgetOf(window), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

inline QImage grab(const OS_Window& window)
{
    // Grabbing paints the widget at once, so draw callbacks run inside this call. The fixed format
    // keeps pixel reads independent of the platform's own.
    return widgetOf(window)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Sends the console log to a fresh file of the test's own and reads it back.
class CapturedLog {
public:
    CapturedLog() : file_(std::filesystem::path(std::getenv("TMPDIR")) / "console.log")
    {
        // Lines left by an earlier capture would otherwise show up in Text and Count.
        std::filesystem::remove(file_);
        qelcore::utility::SetConsoleLogFile(file_);
    }
    // Ends the redirection, so captures must not overlap: the first to go would end the other's
    // too.
    ~CapturedLog() { qelcore::utility::SetConsoleLogFile({}); }
    std::string Text() const
    {
        // Opened afresh on each call to include what was logged since; a file that does not exist
        // reads as no text.
        std::ifstream in(file_);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t Count(const std::string& needle) const
    {
        const std::string text = Text();
        size_t count = 0;
        // The search resumes one character after the match's start, so overlapping matches count:
        // "aa" is found twice in "aaa".
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++count;
        return count;
    }

private:
    std::filesystem::path file_;
};

}
