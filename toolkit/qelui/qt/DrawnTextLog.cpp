// The drawn-text log: off but while a test reads a grab; painting happens on the user interface thread only.
#include "toolkit/qelui/qt/DrawnTextLog.h"

#include "toolkit/qelcore/utility/Strings.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace qelui::qt {

namespace {

// Collects the texts painted between StartTextLog and EndTextLog in one static log. LogText drops
// what would not be seen, then takes each box from painter to widget to window coordinates.
struct Log {
    bool on = false;
    std::vector<DrawnText> texts;
};

Log& log()
{
    static Log instance;
    return instance;
}

bool blank(const std::u16string& text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0; });
}

}

void StartTextLog()
{
    // Drops what a log that was started and not ended still holds.
    log().texts.clear();
    log().on = true;
}

std::vector<DrawnText> EndTextLog()
{
    log().on = false;
    return std::move(log().texts);
}

void LogText(const QPainter& painter, const std::u16string& text, const QRectF& box, const vellam::ColorRGBA& colour)
{
    if (!log().on || blank(text) || !(colour.alpha > 0))
        return;
    const auto* widget = dynamic_cast<const QWidget*>(painter.device());
    if (!widget)
        return;
    const QRectF shown = painter.hasClipping() ? box.intersected(painter.clipBoundingRect()) : box;
    if (shown.isEmpty())
        return;
    // With a scale of 2 and the widget at (10, 20) in its window, a box at (5, 5) of 30 by 10
    // becomes (10, 10) of 60 by 20 here and is logged at (20, 30).
    const QRectF inWidget = painter.transform().mapRect(shown).intersected(QRectF(widget->rect()));
    if (inWidget.isEmpty())
        return;
    const QPointF origin = widget->mapTo(widget->window(), QPoint(0, 0));
    log().texts.push_back({qelcore::utility::UTF16to8(text), inWidget.translated(origin), colour});
}

}
