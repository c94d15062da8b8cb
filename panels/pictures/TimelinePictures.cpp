// The frame timeline's pictures: the ruler's selection handle and the 16-pixel icons of the event tracks.
#include "TimelinePictures.h"

#include <QColor>
#include <QPainterPath>

namespace pictures {

namespace {

// Draws the timeline's pictures as vector shapes and hands each to the caller's save function with
// its name and pixel size. The handle goes first, then a table pairs each icon's name with its
// drawing function. These functions set the pen and brush they need but no render hints, so
// smoothing is up to whoever supplies the painter.
const QColor kInk(0xb3, 0xb4, 0xb4);
constexpr int kIcon = 16;

// A grip 11 wide at the top of a one-pixel stem down the ruler's 25 pixels.
void drawSliderHandle(QPainter& painter)
{
    // Half-pixel corners let the one-wide outline cover whole pixels: x from 0.5 to 10.5 fills
    // exactly 0 to 11.
    QPainterPath grip;
    grip.moveTo(0.5, 0.5);
    grip.lineTo(10.5, 0.5);
    grip.lineTo(10.5, 6.5);
    grip.lineTo(5.5, 11.5);
    grip.lineTo(0.5, 6.5);
    grip.closeSubpath();
    painter.setPen(QPen(QColor(0x1a, 0x1a, 0x1a), 1));
    painter.setBrush(QColor(0xe6, 0xe6, 0xe6));
    painter.drawPath(grip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Starts at 11, just above the grip's tip at 11.5, so no gap shows, and ends at 25.
    painter.drawRect(QRectF(5, 11, 1, 14));
}

void drawMouse(QPainter& painter)
{
    painter.setPen(QPen(kInk, 1.2));
    painter.setBrush(Qt::NoBrush);
    // A radius of half the width, 3.5 of 7, rounds both ends into semicircles.
    painter.drawRoundedRect(QRectF(4.5, 2.5, 7, 11), 3.5, 3.5);
    painter.drawLine(QPointF(8, 2.5), QPointF(8, 7));
    painter.drawLine(QPointF(4.5, 7), QPointF(11.5, 7));
}

void drawKeyboard(QPainter& painter)
{
    painter.setPen(QPen(kInk, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 8), 1.5, 1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    for (int row = 0; row < 2; ++row) {
        // Keys start at x 3.5, 6, 8.5 and 11; the second row ends at 9.8, above the space bar at
        // 10.6.
        for (int key = 0; key < 4; ++key)
            painter.drawRect(QRectF(3.5 + key * 2.5, 6.2 + row * 2.2, 1.5, 1.4));
    }
    painter.drawRect(QRectF(5, 10.6, 6, 1.2));
}

void drawWorld(QPainter& painter)
{
    painter.setPen(QPen(kInk, 1.1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(2, 2, 12, 12));
    painter.drawEllipse(QRectF(5.5, 2, 5, 12));
    painter.drawLine(QPointF(2, 8), QPointF(14, 8));
    // Three units off the centre the circle is about 5.2 to either side, so chords from 3 to 13
    // end just inside it.
    painter.drawLine(QPointF(3, 5), QPointF(13, 5));
    painter.drawLine(QPointF(3, 11), QPointF(13, 11));
}

void drawAlarm(QPainter& painter)
{
    painter.setPen(QPen(kInk, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(3, 3.5, 10, 10));
    painter.drawLine(QPointF(8, 5.5), QPointF(8, 8.5));
    painter.drawLine(QPointF(8, 8.5), QPointF(10.5, 10));
    painter.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2, 4), QPointF(4, 2));
    painter.drawLine(QPointF(12, 2), QPointF(14, 4));
}

void drawPaintcan(QPainter& painter)
{
    QPainterPath can;
    can.moveTo(3, 6);
    can.lineTo(9, 2);
    can.lineTo(13.5, 8);
    can.lineTo(7.5, 12.5);
    can.closeSubpath();
    painter.setPen(QPen(kInk, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(can);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    painter.drawEllipse(QRectF(11.5, 10.5, 3, 4));
}

void drawTrace(QPainter& painter)
{
    painter.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 4; ++line) {
        const double y = 3.5 + line * 3;
        // Odd lines stop at 10.5 and even ones at 13.5, like ragged text.
        painter.drawLine(QPointF(2.5, y), QPointF(line % 2 ? 10.5 : 13.5, y));
    }
}

}

bool drawTimelinePictures(const Save& save)
{
    bool written = save("slider_handle", 11, 25, drawSliderHandle);
    const std::pair<const char*, void (*)(QPainter&)> icons[] = {
        {"mouse", drawMouse}, {"keyboard", drawKeyboard}, {"world", drawWorld},
        {"alarm", drawAlarm}, {"paintcan", drawPaintcan}, {"trace", drawTrace},
    };
    // The &= still calls save after a failure, so one unwritten picture doesn't keep the others
    // from being tried.
    for (const auto& icon : icons)
        written &= save(icon.first, kIcon, kIcon, icon.second);
    return written;
}

}
