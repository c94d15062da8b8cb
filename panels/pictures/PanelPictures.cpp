// panel-pictures OUTDIR: draws the panels' pictures (icons and the segmented bar's pieces) as PNG files into OUTDIR.
#include "panels/pictures/DialogPictures.h"
#include "panels/pictures/TimelinePictures.h"
#include "panels/pictures/StatisticsPictures.h"
#include "panels/pictures/ThreeDPictures.h"
#include "panels/pictures/StripPictures.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using Draw = std::function<void(QPainter&)>;

// The three states of a picture button: normal, rolled over and pressed.
struct ButtonState {
    // Appended to the button's name to form the file name: "gear" with "_N" becomes gear_N.png.
    const char* suffix;
    QColor ink;
};

// The ink gets lighter from normal to pressed; the shape is the same in all three states.
const ButtonState kButtonStates[] = {
    {"_N", QColor(0xb3, 0xb4, 0xb4)},
    {"_R", QColor(0xe6, 0xe6, 0xe6)},
    {"_P", QColor(0xff, 0xff, 0xff)},
};

// Draws one picture in memory and writes it as a PNG. A failure is reported on stderr and
// returned, not thrown, so callers can carry on with the remaining pictures.
bool save(const std::string& folder, const std::string& name, int width, int height, const Draw& draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without this fill, whatever the drawing leaves uncovered
    // would hold garbage instead of being transparent.
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter, and so ends the painting, before the image is
        // saved. As each picture gets its own painter, draw functions may leave transforms, clips
        // and pens changed.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    const std::string path = folder + "/" + name + ".png";
    // QImage::save does not create directories, so the folder must already exist.
    if (image.save(QString::fromStdString(path), "PNG"))
        return true;
    std::fprintf(stderr, "panel-pictures: cannot write %s\n", path.c_str());
    return false;
}

// An information mark: a filled disc with an "i" cut out of it.
void drawInfo(QPainter& painter)
{
    // The colours are fixed, so this picture takes no ink and has no button states. The white dot
    // and stem are painted over the disc and must come after it; all three are centred on x = 9,
    // the middle of the 18-pixel picture.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x4a, 0x9a, 0xd6));
    painter.drawEllipse(QRectF(1, 1, 16, 16));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(7.75, 3.5, 2.5, 2.5));
    painter.drawRect(QRectF(7.75, 7.5, 2.5, 7));
}

// Both strokes run between 4.5 and 11.5, which centres the cross on 8, the middle of a 16-pixel
// button.
void drawCross(QPainter& painter, const QColor& ink)
{
    painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    painter.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
}

// A bin with its lid and three ribs.
void drawDustbin(QPainter& painter, const QColor& ink)
{
    painter.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(3.5, 4.5), QPointF(12.5, 4.5));
    painter.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 2.5));
    painter.drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
    painter.drawLine(QPointF(9.5, 2.5), QPointF(9.5, 4.5));
    // The path is left open at the top, so no line is drawn there and a gap remains under the lid.
    QPainterPath body;
    body.moveTo(4.5, 6);
    body.lineTo(5.5, 13.5);
    body.lineTo(10.5, 13.5);
    body.lineTo(11.5, 6);
    painter.drawPath(body);
    for (const qreal x : {6.8, 8.0, 9.2})
        painter.drawLine(QPointF(x, 7.5), QPointF(x, 12));
}

// A clock with its two bells.
void drawAlarm(QPainter& painter, const QColor& ink)
{
    painter.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(3.5, 4.5, 9, 9));
    painter.drawLine(QPointF(8, 9), QPointF(8, 6.5));
    painter.drawLine(QPointF(8, 9), QPointF(10, 10));
    // Qt measures arc angles in sixteenths of a degree, counterclockwise from three o'clock.
    // Starting at 90 degrees and spanning 90 draws the upper left quarter; the next line starts at
    // 0 for the upper right one.
    painter.drawArc(QRectF(1.5, 1.5, 5, 5), 90 * 16, 90 * 16);
    painter.drawArc(QRectF(9.5, 1.5, 5, 5), 0, 90 * 16);
}

// A circular arrow.
void drawRefresh(QPainter& painter, const QColor& ink)
{
    painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // The arc starts at 60 degrees and sweeps 280 counterclockwise to 340, leaving an 80-degree
    // gap at the right. The start lies near (10.25, 4.1), inside the triangle below, so the
    // arrowhead covers that end.
    painter.drawArc(QRectF(3.5, 3.5, 9, 9), 60 * 16, 280 * 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    QPainterPath head;
    head.moveTo(9.5, 1.5);
    head.lineTo(13, 4.5);
    head.lineTo(9, 6.5);
    head.closeSubpath();
    painter.drawPath(head);
}

// The funnel is one filled shape without an outline: a wide mouth narrowing to a stem 3 wide,
// whose lower end is slanted from 13.5 on the right to 12 on the left.
void drawFilter(QPainter& painter, const QColor& ink)
{
    QPainterPath funnel;
    funnel.moveTo(2, 3);
    funnel.lineTo(14, 3);
    funnel.lineTo(9.5, 8.5);
    funnel.lineTo(9.5, 13.5);
    funnel.lineTo(6.5, 12);
    funnel.lineTo(6.5, 8.5);
    funnel.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(funnel);
}

void drawStop(QPainter& painter, const QColor& ink)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(4, 4, 8, 8), 1.5, 1.5);
}

// An opened tree: a triangle pointing down before a parent's line, and two child lines indented under it.
void drawExpandedTree(QPainter& painter, const QColor& ink)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    QPainterPath triangle;
    triangle.moveTo(1.5, 3);
    triangle.lineTo(6.5, 3);
    triangle.lineTo(4, 6.5);
    triangle.closeSubpath();
    painter.drawPath(triangle);
    painter.drawRect(QRectF(8, 3.5, 7, 2));
    painter.drawRect(QRectF(3.5, 7, 1, 6.5));
    painter.drawRect(QRectF(3.5, 8.5, 3, 1));
    painter.drawRect(QRectF(3.5, 12.5, 3, 1));
    painter.drawRect(QRectF(8, 8, 7, 2));
    painter.drawRect(QRectF(8, 12, 7, 2));
}

// A cog of eight teeth around a hub with a hole.
void drawGear(QPainter& painter, const QColor& ink)
{
    // With the origin at the picture's centre, rotate() turns the teeth about the hub; otherwise
    // they would swing around the top left corner.
    painter.translate(8, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (int tooth = 0; tooth < 8; ++tooth) {
        // A tooth spans 4.5 to 7.5 from the centre. The hub's radius of 5.5 overlaps its foot, so
        // no gap shows, and the tooth ends well outside the hole's radius of 2.2.
        painter.drawRect(QRectF(-1.5, -7.5, 3, 3));
        painter.rotate(45);
    }
    // Two circles in one path: under QPainterPath's default odd-even fill the inner one is left
    // unpainted and becomes the hole.
    QPainterPath hub;
    hub.addEllipse(QPointF(0, 0), 5.5, 5.5);
    hub.addEllipse(QPointF(0, 0), 2.2, 2.2);
    painter.drawPath(hub);
}

// The segmented bar: 20 high; caps 6 wide with a rounded outer edge ("cap") or a straight one ("median"), and a
// 5-pixel middle slice that is stretched. A button that is on ("down") is lit and sunk: lighter than the others,
// with a shadow under its top edge, and still dark enough for light text to read on it.
struct BarState {
    // The last part of the file name, as in buttonbar_mid_hover.png.
    const char* name;
    QColor top;
    QColor bottom;
    bool sunk;
};

const BarState kBarStates[] = {
    {"up", QColor(0x3e, 0x3e, 0x3e), QColor(0x33, 0x33, 0x33), false},
    {"hover", QColor(0x4a, 0x4a, 0x4a), QColor(0x3e, 0x3e, 0x3e), false},
    {"down", QColor(0x50, 0x50, 0x50), QColor(0x5c, 0x5c, 0x5c), true},
};

constexpr int kBarHeight = 20;

// Paints one piece of the bar by drawing a shape wider than the picture and clipping it, so that
// borders appear only where the bar really ends. The left flag matters only for rounded pieces;
// straight ones are the same for both sides.
void drawBarPiece(QPainter& painter, const BarState& state, int width, bool rounded, bool left)
{
    QLinearGradient fill(0, 0, 0, kBarHeight);
    fill.setColorAt(0, state.top);
    fill.setColorAt(1, state.bottom);
    const QColor border(0x1a, 0x1a, 0x1a);
    QPainterPath shape;
    if (rounded) {
        const qreal extra = 4;
        // The body reaches 4 pixels past the inner edge, which puts its inner corners and border
        // outside the clip: a left cap 6 wide has a body from 0.5 to 10.5. The half-pixel offsets
        // make the 1-pixel border fill whole pixel rows, 0 and 18, leaving row 19 for the light
        // edge.
        const QRectF body = left ? QRectF(0.5, 0.5, width + extra, kBarHeight - 2) :
                                   QRectF(-extra - 0.5, 0.5, width + extra, kBarHeight - 2);
        shape.addRoundedRect(body, 3.5, 3.5);
    } else {
        // Starting at -1 and ending at width + 1 keeps the side borders out of the picture, so
        // neighbouring pieces join without a seam and only the top and bottom borders show.
        shape.addRect(QRectF(-1, 0.5, width + 2, kBarHeight - 2));
    }
    // The clip has to be set before the shape is drawn, since it cuts off the part that overhangs.
    painter.setClipRect(QRectF(0, 0, width, kBarHeight));
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawPath(shape);
    if (state.sunk) {
        painter.setPen(QPen(QColor(0x2a, 0x2a, 0x2a), 1));
        // The shadow fills pixel row 1, just under the top border. On a cap it stops 3 pixels
        // short of the outer edge so that it does not cross the rounded corner; the light edge
        // below does the same.
        painter.drawLine(QPointF(rounded && left ? 3 : 0, 1.5), QPointF(rounded && !left ? width - 3 : width, 1.5));
    }
    // The light edge under the bar.
    painter.setPen(QPen(QColor(0x66, 0x66, 0x66), 1));
    painter.drawLine(QPointF(rounded && left ? 3 : 0, kBarHeight - 0.5),
                     QPointF(rounded && !left ? width - 3 : width, kBarHeight - 0.5));
}

// Writes 15 files: for each of the three states a cap and a median per side, and one middle slice,
// named like buttonbar_cap_left_up.
bool drawButtonBar(const std::string& folder)
{
    bool written = true;
    for (const BarState& state : kBarStates) {
        const std::string suffix = std::string("_") + state.name;
        for (const bool left : {true, false}) {
            const std::string side = left ? "_left" : "_right";
            // &= evaluates its right side even when written is already false, so one failure does
            // not stop the pictures after it.
            written &= save(folder, "buttonbar_cap" + side + suffix, 6, kBarHeight,
                            [&](QPainter& painter) { drawBarPiece(painter, state, 6, true, left); });
            written &= save(folder, "buttonbar_median" + side + suffix, 6, kBarHeight,
                            [&](QPainter& painter) { drawBarPiece(painter, state, 6, false, left); });
        }
        written &= save(folder, "buttonbar_mid" + suffix, 5, kBarHeight,
                        [&](QPainter& painter) { drawBarPiece(painter, state, 5, false, true); });
    }
    return written;
}

// Writes a square button picture once per state, handing the state's ink to draw. The lambda can
// capture by reference because save calls it before returning.
bool drawButtons(const std::string& folder, const std::string& name, int size,
                 const std::function<void(QPainter&, const QColor&)>& draw)
{
    bool written = true;
    for (const ButtonState& state : kButtonStates)
        written &= save(folder, name + state.suffix, size, size, [&](QPainter& painter) { draw(painter, state.ink); });
    return written;
}

}

// Exits with 0 when every picture was written, 1 when at least one failed and 2 for a wrong number
// of arguments.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: panel-pictures OUTDIR\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool written = save(folder, "info", 18, 18, drawInfo);
    written &= drawButtons(folder, "x", 16, drawCross);
    written &= drawButtons(folder, "small_filter", 16, drawFilter);
    written &= drawButtons(folder, "stop", 16, drawStop);
    written &= drawButtons(folder, "gear", 16, drawGear);
    written &= drawButtons(folder, "dustbin", 16, drawDustbin);
    written &= drawButtons(folder, "alarm", 16, drawAlarm);
    written &= drawButtons(folder, "refresh", 16, drawRefresh);
    written &= drawButtons(folder, "expandedTree", 16, drawExpandedTree);
    written &= drawButtonBar(folder);
    // The timeline pictures expect a save function without a folder, so this lambda supplies it;
    // the other sets are given the folder and save itself.
    written &= pictures::drawTimelinePictures([&folder](const std::string& name, int width, int height,
                                                        const pictures::Draw& draw) {
        return save(folder, name, width, height, draw);
    });
    written &= drawThreeDPictures(folder, save, drawButtons);
    written &= drawButtons(folder, "settings_disclosure", 16, pictures::drawSettingsDisclosure);
    written &= drawStripPictures(folder, save);
    written &= drawDialogPictures(folder, save);
    return written ? 0 : 1;
}
