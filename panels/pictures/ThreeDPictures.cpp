// The 3D panels' pictures: the scale-to-fit and wireframe toggles and the program editor's error mark.
#include "panels/pictures/ThreeDPictures.h"

#include <QPainterPath>

#include <tuple>

namespace {

// Four corner brackets pointing outwards around a small frame.
void drawScaleToFit(QPainter& painter, const QColor& ink)
{
    painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal near = 4.5, far = 19.5, arm = 5;
    for (const auto& [x, y, dx, dy] : {std::tuple<qreal, qreal, qreal, qreal>{near, near, 1, 1}, {far, near, -1, 1},
                                       {near, far, 1, -1}, {far, far, -1, -1}}) {
        QPainterPath corner;
        corner.moveTo(x + dx * arm, y);
        corner.lineTo(x, y);
        corner.lineTo(x, y + dy * arm);
        painter.drawPath(corner);
    }
    painter.drawRect(QRectF(9, 9, 6, 6));
}

// A triangle mesh: an outline split by its inner edges.
void drawWireframe(QPainter& painter, const QColor& ink)
{
    painter.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF top(12, 4), left(4, 19), right(20, 19), middle(12, 14);
    painter.drawPolygon(QPolygonF({top, right, left}));
    painter.drawLine(top, middle);
    painter.drawLine(left, middle);
    painter.drawLine(right, middle);
}

// A red disc with a white exclamation mark.
void drawError(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd9, 0x3a, 0x32));
    painter.drawEllipse(QRectF(0.5, 0.5, 13, 13));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(6, 2.5, 2, 6), 1, 1);
    painter.drawEllipse(QRectF(6, 9.5, 2, 2));
}

}

bool drawThreeDPictures(const std::string& folder, const SavePicture& save, const SaveButtons& buttons)
{
    bool written = buttons(folder, "scaleToFit", 24, drawScaleToFit);
    written &= buttons(folder, "threeDwireframe", 24, drawWireframe);
    written &= save(folder, "error", 14, 14, drawError);
    return written;
}
