// The summary tab's pictures: the option button's gear with its menu arrow.
#include "StatisticsPictures.h"

#include <QPainterPath>

namespace pictures {

// Fills an eight-toothed gear and, in the painter's own coordinates, a menu arrow at its lower
// right.
void drawSettingsDisclosure(QPainter& painter, const QColor& ink)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // Pen and brush are set before this, so the arrow keeps them after restore.
    painter.save();
    painter.translate(6, 7);
    for (int tooth = 0; tooth < 8; ++tooth) {
        painter.drawRect(QRectF(-1, -5.5, 2, 2));
        painter.rotate(45);
    }
    // The path's default odd-even fill leaves the inner circle open as the hub's hole.
    QPainterPath hub;
    hub.addEllipse(QPointF(0, 0), 4, 4);
    hub.addEllipse(QPointF(0, 0), 1.6, 1.6);
    painter.drawPath(hub);
    painter.restore();
    QPainterPath arrow;
    arrow.moveTo(11.5, 9.5);
    arrow.lineTo(15.5, 9.5);
    arrow.lineTo(13.5, 12);
    arrow.closeSubpath();
    painter.drawPath(arrow);
}

}
