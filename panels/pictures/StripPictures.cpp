// The session strip's picture: the welcome sheet's mark (26 x 20).
#include "panels/pictures/StripPictures.h"

#include <QPainterPath>

namespace {

// The program's mark: a rounded tile in the accent colour holding a rising line of three bars.
void drawMnemonic(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x7f, 0xc8));
    painter.drawRoundedRect(QRectF(3, 0, 20, 20), 4, 4);
    painter.setBrush(QColor(0xf2, 0xf2, 0xf2));
    const qreal heights[] = {5, 9, 13};
    for (int bar = 0; bar < 3; ++bar)
        painter.drawRect(QRectF(7 + bar * 4.5, 16 - heights[bar], 3, heights[bar]));
    painter.setPen(QPen(QColor(0xff, 0xc8, 0x3c), 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(6.5, 13), QPointF(19.5, 4));
}

}

bool drawStripPictures(const std::string& folder, const SavePicture& save)
{
    return save(folder, "pelisca_embedded_mnemonic", 26, 20, drawMnemonic);
}
