// The widget that saw the mouse last, which shows the cursor the toolkit asks for.
#pragma once

#include <QCursor>

class QWidget;

namespace qelui::qt {

void SetMouseWidget(QWidget* widget);
void ShowCursor(const QCursor& cursor);

}
