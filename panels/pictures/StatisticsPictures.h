// The summary tab's pictures: the option button's gear with its menu arrow.
#pragma once

#include <QColor>
#include <QPainter>

namespace pictures {

// A 16-pixel gear beside a small downward arrow, in ink.
void drawSettingsDisclosure(QPainter& painter, const QColor& ink);

}
