// Draws the About dialog's background picture: about-background FILE.png
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Paints a picture of 640 by 420 pixels and saves it as a PNG. One painter goes from back to
// front: the gradient, the waves, then the title. The waves must come before the title, which
// leaves a brush set that would fill their curves. The program returns 2 for wrong arguments, 1
// when the file cannot be written and 0 otherwise.
constexpr int kWidth = 640;
constexpr int kHeight = 420;

void drawWaves(QPainter& painter)
{
    // Each wave lies 22 pixels lower, is flatter and less transparent: the last starts at 250 + 6
    // * 22 = 382 with alpha 34 + 36 = 70.
    for (int wave = 0; wave < 7; ++wave) {
        QPainterPath path;
        const double base = 250 + wave * 22;
        path.moveTo(0, base);
        path.cubicTo(kWidth * 0.3, base - 90 + wave * 9, kWidth * 0.6, base + 70 - wave * 6, kWidth, base - 40);
        painter.setPen(QPen(QColor(40, 110, 150, 34 + wave * 6), 1.6));
        painter.drawPath(path);
    }
}

void drawTitle(QPainter& painter)
{
    painter.setBrush(QColor(228, 120, 38));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(36, 14, 48, 48));
    painter.setBrush(QColor(255, 255, 255, 220));
    // Both circles have their centre at (60, 38), so the smaller one turns the first into a ring.
    painter.drawEllipse(QRectF(48, 26, 24, 24));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(40);
    title.setBold(true);
    painter.setFont(title);
    // Text is drawn with the pen, which was switched off for the circles.
    painter.setPen(QColor(28, 52, 72));
    painter.drawText(QPointF(98, 54), QStringLiteral("Pelisca"));
    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(13);
    painter.setFont(subtitle);
    painter.setPen(QColor(70, 90, 105));
    painter.drawText(QPointF(114, 106), QStringLiteral("Profiler for Vintar applications"));
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: about-background FILE.png\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(250, 248, 242));
    sky.setColorAt(1, QColor(214, 228, 234));
    // A new QImage has undefined pixels, so the gradient must cover all of it.
    painter.fillRect(image.rect(), sky);
    drawWaves(painter);
    drawTitle(painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "about-background: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
