// The window a tooltip shows in: the text in the theme's colours and font, placed beside what it must not cover and
// kept on the screen.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>

#include <string>

class QLabel;

namespace qelui::ui {

class ToolTipWindow {
public:
    ToolTipWindow() = default;
    ~ToolTipWindow();
    ToolTipWindow(const ToolTipWindow&) = delete;
    ToolTipWindow& operator=(const ToolTipWindow&) = delete;

    // Shows the text below the area, from its left edge, or above it where the screen ends below it; never
    // across the screen's edges. A shown window takes the new text and place.
    void Show(const std::u16string& text, const QRect& avoided);
    // The area of the pointer's arrow at the screen point, which a tip at the pointer leaves free.
    static QRect PointerArea(const QPoint& screenPoint);
    void Hide();
    bool IsShown() const;
    // The shown window, for tests that read it; null when none shows.
    const QLabel* Shown() const;

private:
    QPointer<QLabel> label_;
};

}
