// The drawing layer: a window's grab against a reviewed golden and against plain QPainter, text, fonts, surfaces, and
// the log of the texts a window's paint draws.
#include "toolkit/tests/ToolkitTestSupport.h"

#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/qt/DrawnTextLog.h"
#include "toolkit/qelui/qt/QtDrawing.h"
#include "toolkit/qelui/utils/DrawUtils.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <cstdlib>

namespace {

using namespace toolkit_tests;
using namespace qelui::vellam;

// The window and the QPainter image share this size, as the comparison goes pixel by pixel.
constexpr int kWidth = 160;
constexpr int kHeight = 90;
const ColorRGBA kRed{1, 0, 0, 1};
const ColorRGBA kBlue{0, 0, 1, 1};
const ColorRGBA kGreen{0, 0.6f, 0, 1};
const ColorRGBA kBlack{0, 0, 0, 1};

// The primitives through the toolkit's drawing layer.
void drawWithToolkit(Vellam& context)
{
    // Each shape here has its counterpart in drawWithQPainter with the same place, size and
    // colour. A change to one function needs the same change in the other, and a new golden.
    SupplierInterface& supplier = *context.GetSupplier();
    SurfaceInterface& surface = *context.GetSurface();
    surface.FillRect(RectF(5, 5, 40, 20), kRed);
    qelui::utils::DrawRoundedFill(context, RectF(50, 5, 40, 20), kBlue, 6, qelui::ui::kCorner_All);
    qelui::utils::DrawOutline(context, RectF(95, 5, 40, 20), kGreen, 0, qelui::ui::kCorner_All, 2);
    const PathP line = supplier.NewPath();
    line->MoveTo(PointF(5, 40));
    line->LineTo(PointF(60, 60));
    surface.StrokePath(*line, *supplier.NewPen(kBlack, 3));
    const PathP circle = supplier.NewPath();
    circle->AddArc(PointF(90, 50), 12, 0, 360);
    surface.FillPath(*circle, *supplier.NewBrush(kRed), true);
    // The size is in pixels; the QPainter version asks for 12 points, which at 96 dots per inch
    // are 12 * 96 / 72 = 16 pixels.
    const FontP font = supplier.NewFont(u"DejaVu Sans", 0, 16);
    surface.DrawString(*supplier.NewBrush(kBlack), *font, u"Ag", PointF(110, 80), kTextAlignment_Left,
                       kTextTruncation_None, 0);
}

// The same primitives with QPainter alone.
QImage drawWithQPainter(const QColor& background)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(5, 5, 40, 20), Qt::red);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(50, 5, 40, 20), 6, 6);
    p.fillPath(rounded, Qt::blue);
    // QPainter centres a stroke on its path, while DrawOutline keeps its line inside the
    // rectangle. So the rectangle is moved in by half the line's width of 2: 95 + 1 = 96, 5 + 1 =
    // 6, 40 - 2 = 38 and 20 - 2 = 18.
    p.strokePath([] { QPainterPath r; r.addRect(QRectF(96, 6, 38, 18)); return r; }(),
                 QPen(QColor::fromRgbF(0, 0.6f, 0), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.strokePath([] { QPainterPath l; l.moveTo(5, 40); l.lineTo(60, 60); return l; }(), QPen(Qt::black, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    QPainterPath circle;
    circle.addEllipse(QPointF(90, 50), 12, 12);
    p.fillPath(circle, Qt::red);
    QFont font("DejaVu Sans");
    font.setPointSizeF(12);
    p.setFont(font);
    p.setPen(Qt::black);
    // The point given to drawText is the left end of the baseline, as it is for DrawString.
    p.drawText(QPointF(110, 80), "Ag");
    return image;
}

// Pixels whose channels differ by more than the tolerance.
int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    // The loops follow the size of the first image, so the second has to be at least as large.
    // Alpha is not compared.
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // A pixel counts once however many channels differ, and a difference equal to the
            // tolerance still passes: with 24, a channel off by 24 is fine and one off by 25 is
            // not.
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
                std::abs(p.blue() - q.blue()) > tolerance)
                ++count;
        }
    }
    return count;
}

QImage grabPrimitives()
{
    const auto window = shownWindow(kWidth, kHeight);
    window->UI_SetCustomDrawFunction([](UI_Node* node, Vellam& context) {
        // The white ground comes first, since the shapes are drawn over it and the QPainter image
        // is filled with white as well.
        context.GetSurface()->FillRect(node->UI_GetLocalRectF(), {1, 1, 1, 1});
        drawWithToolkit(context);
        return true;
    });
    return grab(*window);
}

// TOOLKIT_WRITE_GOLDENS=1 writes the golden anew, for review before it is committed.
TEST(Drawing, GrabMatchesTheReviewedGolden)
{
    const QImage image = grabPrimitives();
    // Writing comes before reading, so a run with the variable set compares the picture with the
    // file it has just saved.
    if (std::getenv("TOOLKIT_WRITE_GOLDENS"))
        image.save(PROFILER_FIXTURES "/primitives.png", "PNG");
    // A file that cannot be loaded gives a null image of size 0 x 0, which the size check below
    // catches. That check must end the test, because the comparison reads the golden at the
    // picture's coordinates.
    const QImage golden = QImage(PROFILER_FIXTURES "/primitives.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(golden.size(), image.size()) << "fixture missing or of another size";
    // Of the 160 x 90 = 14400 pixels, at most 10 may be off by more than 24 in a channel.
    EXPECT_LE(differingPixels(image, golden, 24), 10);
}

TEST(Drawing, GrabMatchesPlainQPainterDrawingTheSamePrimitives)
{
    const QImage image = grabPrimitives();
    // The limits are wider than for the golden, as two separate ways of drawing may smooth edges
    // and letters a little differently.
    EXPECT_LE(differingPixels(image, drawWithQPainter(Qt::white), 48), 40);
}

TEST(Drawing, StringPointIsItsBaseline)
{
    SupplierInterface& supplier = *UI_NodeManager::Get()->GetOSDrawSupplier();
    const SurfaceP surface = supplier.CreateOffscreenSurface(60, 40, true);
    const FontP font = supplier.NewFont(u"DejaVu Sans", 0, 20);
    // H stands flat on the baseline and has nothing below it, so its lowest ink shows where the
    // baseline is.
    surface->DrawString(*supplier.NewBrush(kBlack), *font, u"HH", PointF(5, 25), kTextAlignment_Left,
                        kTextTruncation_None, 0);
    const ImageP image = surface->GetImage();
    // The static cast does not check the type; it holds as long as the supplier makes Qt images.
    const QImage& pixels = static_cast<const qelui::qt::QtImage&>(*image).GetQImage();
    const auto inkInRow = [&](int y) {
        for (int x = 0; x < pixels.width(); ++x) {
            // qGray leaves alpha out, so the check on row 26 holds only if the untouched ground
            // reads as light.
            if (qGray(pixels.pixel(x, y)) < 128)
                return true;
        }
        return false;
    };
    // With the baseline at y 25, row 24 is the last one above it, row 12 lies within the stems of
    // the letters, and row 26 is below them. Row 25 itself is not checked.
    EXPECT_TRUE(inkInRow(24));
    EXPECT_TRUE(inkInRow(12));
    EXPECT_FALSE(inkInRow(26));
}

TEST(Drawing, TheTextLogHoldsTheShownBoxAndColourOfEachTextAWindowsPaintDraws)
{
    const auto window = shownWindow(kWidth, kHeight);
    const ColorRGBA halfRed{1, 0, 0, 0.5f};
    window->UI_SetCustomDrawFunction([&](UI_Node* node, Vellam& context) {
        SupplierInterface& supplier = *context.GetSupplier();
        SurfaceInterface& surface = *context.GetSurface();
        surface.FillRect(node->UI_GetLocalRectF(), {1, 1, 1, 1});
        const FontP font = supplier.NewFont(u"DejaVu Sans", 0, 16);
        const auto draw = [&](const std::u16string& text, const ColorRGBA& colour, float x, float y) {
            surface.DrawString(*supplier.NewBrush(colour), *font, text, PointF(x, y), kTextAlignment_Left,
                               kTextTruncation_None, 0);
        };
        draw(u"Ag", kBlack, 10, 30);
        // Spaces alone leave no ink, and the next text has an alpha of zero; neither may reach the
        // log.
        draw(u"  ", kBlack, 10, 50);
        draw(u"Gone", {0, 0, 0, 0}, 10, 50);
        surface.PushStateStack();
        surface.Translate(100, 0);
        // The clip is given in the moved coordinates, so it covers x 100 to 120 of the window.
        // "Half" starts at 110 and is cut at 120, while "Out" would start at 140 and is lost
        // whole.
        surface.ClipRect(RectF(0, 0, 20, kHeight));
        draw(u"Half", halfRed, 10, 30);
        draw(u"Out", kBlack, 40, 30);
        surface.PopStateStack();
        // This text goes to a picture of its own during the paint, not to the window, so the log
        // must pass over it.
        const SurfaceP offscreen = supplier.CreateOffscreenSurface(40, 20, true);
        offscreen->DrawString(*supplier.NewBrush(kBlack), *font, u"Image", PointF(0, 15), kTextAlignment_Left,
                              kTextTruncation_None, 0);
        return true;
    });
    // The log has to be started before the grab, because the grab is what makes the window paint.
    qelui::qt::StartTextLog();
    grab(*window);
    const std::vector<qelui::qt::DrawnText> texts = qelui::qt::EndTextLog();
    // Six texts are drawn and two are kept. The test stops here on another count, as the lines
    // below index both entries.
    ASSERT_EQ(texts.size(), 2u) << "blank, invisible, clipped-away and offscreen texts are left out";
    const FontP font = UI_NodeManager::Get()->GetOSDrawSupplier()->NewFont(u"DejaVu Sans", 0, 16);
    EXPECT_EQ(texts[0].text, "Ag");
    // The box goes from the baseline up by the ascent and down by the descent, so its top is 30
    // less the ascent; its width is the measured width, not that of the ink.
    EXPECT_EQ(texts[0].box, QRectF(10, 30 - font->GetAscent(), font->MeasureString(u"Ag"),
                                   font->GetAscent() + font->GetDescent()));
    EXPECT_EQ(texts[1].text, "Half");
    EXPECT_EQ(texts[1].box.left(), 110) << "in the window's pixels";
    EXPECT_EQ(texts[1].box.right(), 120) << "the shown part only";
    EXPECT_EQ(texts[1].colour.alpha, 0.5f);
    // The same paint once more, after EndTextLog has closed the log.
    grab(*window);
    EXPECT_TRUE(qelui::qt::EndTextLog().empty()) << "nothing kept without a log";
}

TEST(Drawing, UnknownFontsAreDejaVuSans)
{
    SupplierInterface& supplier = *UI_NodeManager::Get()->GetOSDrawSupplier();
    const FontP unknown = supplier.NewFont(u"No Such Font Anywhere", 0, 13.5f);
    const FontP dejaVu = supplier.NewFont(u"DejaVu Sans", 0, 13.5f);
    // The same text measuring the same in both fonts stands for their being the same font.
    EXPECT_EQ(unknown->MeasureString(u"Profiler"), dejaVu->MeasureString(u"Profiler"));
    EXPECT_EQ(qelui::ui::GetFontName(0), u"DejaVu Sans");
}

TEST(Drawing, OffscreenSurfacesOutsideTheLimitsAreRefused)
{
    SupplierInterface& supplier = *UI_NodeManager::Get()->GetOSDrawSupplier();
    // Each side has to be from 1 to kMaxSurfaceSide: the cases are zero, a negative side, and one
    // too many for the width and for the height. A refusal is an empty pointer, not an exception.
    for (const auto& [w, h] : {std::pair{0, 10}, {10, -1}, {kMaxSurfaceSide + 1, 1}, {1, kMaxSurfaceSide + 1}})
        EXPECT_FALSE(supplier.CreateOffscreenSurface(w, h, false)) << w << " x " << h;
    // The limit itself is still allowed. A height of 1 keeps the memory for it small.
    const SurfaceP widest = supplier.CreateOffscreenSurface(kMaxSurfaceSide, 1, false);
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->GetClipBounds(), Rect32(0, 0, kMaxSurfaceSide, 1));
}

TEST(Drawing, TruncatedStringsFitTheirWidth)
{
    const FontP font = UI_NodeManager::Get()->GetOSDrawSupplier()->NewFont(u"DejaVu Sans", 0, 12);
    const std::u16string text = u"C:/profiles/sessions/session-42/capture.kvl";
    // Half the text's own width, so it cannot fit and each mode has to cut.
    const float width = font->MeasureString(text) / 2;
    // A text that fits comes back unchanged, without an ellipsis.
    EXPECT_EQ(TruncateString(*font, u"short", kTextTruncation_EndEllipsis, 200), u"short");
    for (const TextTruncation mode : {kTextTruncation_End, kTextTruncation_EndEllipsis, kTextTruncation_PathEllipsis}) {
        const std::u16string cut = TruncateString(*font, text, mode, width);
        EXPECT_LE(font->MeasureString(cut), width) << mode;
        // An empty string or a bare ellipsis would pass the width check too, so some of the text
        // has to be left.
        EXPECT_GT(cut.size(), 4u) << mode;
    }
    const std::u16string middle = TruncateString(*font, text, kTextTruncation_PathEllipsis, width);
    // The path mode cuts in the middle: the drive's C at the front and the last letter of the
    // extension both stay.
    EXPECT_EQ(middle.front(), u'C');
    EXPECT_EQ(middle.back(), u'l');
    EXPECT_EQ(TruncateString(*font, text, kTextTruncation_End, 0), u"");
}

TEST(Drawing, ClipBoundsAndTransformsFollowTheStateStack)
{
    const SurfaceP surface = UI_NodeManager::Get()->GetOSDrawSupplier()->CreateOffscreenSurface(100, 100, false);
    surface->PushStateStack();
    surface->Translate(10, 20);
    surface->ClipRect(RectF(0, 0, 30.5f, 40));
    // The bounds are told in the moved coordinates, so they start at 0, 0 and not at 10, 20. The
    // width of 30.5 is rounded up to 31, so that the half-covered column is not left out.
    EXPECT_EQ(surface->GetClipBounds(), Rect32(0, 0, 31, 40));
    // Overlapping is enough: this rectangle reaches to 35, 45, past the clip's 31 x 40, but starts
    // inside it. The next one starts at x 31, just past the last column, and is outside.
    EXPECT_TRUE(surface->IsWithinClipBounds(Rect32(25, 35, 10, 10)));
    EXPECT_FALSE(surface->IsWithinClipBounds(Rect32(31, 0, 10, 10)));
    surface->PopStateStack();
    // Popping takes back the clip and the move together, so the bounds are the whole surface
    // again.
    EXPECT_EQ(surface->GetClipBounds(), Rect32(0, 0, 100, 100));
    EXPECT_EQ(surface->GetTransform().m[6], 0.0f);
}

}
