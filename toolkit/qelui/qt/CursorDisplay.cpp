// Cursor display over the last widget the mouse was in.
#include "toolkit/qelui/qt/CursorDisplay.h"

#include <QPointer>
#include <QWidget>

namespace qelui::qt {

namespace {

QPointer<QWidget>& mouseWidget()
{
    static QPointer<QWidget> widget;
    return widget;
}

}

void SetMouseWidget(QWidget* widget) { mouseWidget() = widget; }

void ShowCursor(const QCursor& cursor)
{
    if (QWidget* widget = mouseWidget().data())
        widget->setCursor(cursor);
}

}
