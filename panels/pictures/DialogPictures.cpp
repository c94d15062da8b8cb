// The dialogs' pictures: the flask of the Preferences' beta-features page (80 x 120), bubbling over.
#include "panels/pictures/DialogPictures.h"

#include <QPainterPath>

namespace {

// A conical flask: a narrow neck with a rim, widening into a flat-bottomed body.
QPainterPath flaskOutline()
{
    QPainterPath flask;
    flask.moveTo(31, 24);
    flask.lineTo(31, 52);
    flask.lineTo(9, 104);
    flask.quadTo(7, 112, 16, 112);
    flask.lineTo(64, 112);
    flask.quadTo(73, 112, 71, 104);
    flask.lineTo(49, 52);
    flask.lineTo(49, 24);
    return flask;
}

// The liquid: the body below a wavy surface, clipped to the flask.
QPainterPath liquid(const QPainterPath& flask)
{
    QPainterPath level;
    level.moveTo(0, 78);
    level.cubicTo(14, 72, 26, 84, 40, 78);
    level.cubicTo(54, 72, 66, 84, 80, 78);
    level.lineTo(80, 120);
    level.lineTo(0, 120);
    level.closeSubpath();
    QPainterPath inside = flask;
    inside.closeSubpath();
    return level.intersected(inside);
}

void drawFlask(QPainter& painter)
{
    const QPainterPath flask = flaskOutline();
    QLinearGradient fill(0, 78, 0, 112);
    fill.setColorAt(0, QColor(0x41, 0xc7, 0x7a));
    fill.setColorAt(1, QColor(0x16, 0x8c, 0x84));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(liquid(flask));

    // Bubbles in the liquid and rising out of the neck.
    painter.setBrush(QColor(0xe6, 0xf7, 0xee, 0xc0));
    for (const QRectF& bubble : {QRectF(24, 92, 6, 6), QRectF(44, 98, 4, 4), QRectF(52, 86, 5, 5)})
        painter.drawEllipse(bubble);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x41, 0xc7, 0x7a), 1.5));
    for (const QRectF& bubble : {QRectF(36, 12, 7, 7), QRectF(44, 3, 5, 5), QRectF(31, 2, 4, 4)})
        painter.drawEllipse(bubble);

    // The glass: its outline, the rim and a highlight down the body's left side.
    const QColor glass(0xe6, 0xe6, 0xe6);
    painter.setPen(QPen(glass, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(flask);
    painter.drawLine(QPointF(27, 24), QPointF(53, 24));
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff, 0x70), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(35, 30), QPointF(35, 52));
    painter.drawLine(QPointF(33, 60), QPointF(19, 94));

    // Measuring marks inside the body's right side.
    painter.setPen(QPen(glass, 1.5, Qt::SolidLine, Qt::RoundCap));
    for (const qreal y : {66.0, 76.0, 86.0}) {
        const qreal side = 49 + (y - 52) * 22 / 52;
        painter.drawLine(QPointF(side - 3, y), QPointF(side - 8, y));
    }
}

}

bool drawDialogPictures(const std::string& folder, const SavePicture& save)
{
    return save(folder, "beta_image", 80, 120, drawFlask);
}
