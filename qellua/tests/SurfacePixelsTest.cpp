// What scripts draw on offscreen surfaces, pixel by pixel against plain QPainter drawing the same.
#include "qellua/tests/DrawingFixture.h"

#include "toolkit/qelui/controls/UI_ControlView.h"

#include <QPainterPath>

#include <functional>
#include <string>

namespace qellua_tests {

namespace {

// One drawing made twice: the Lua statements draw on the script surface s with its context ctx,
// and paint draws the same with QPainter. The images may differ in at most allowed pixels.
struct PixelCase {
    const char* name;
    const char* statements;
    std::function<void(QPainter&)> paint;
    // Edge pixels the two may round differently.
    int allowed;
};

// The toolkit's fresh pen: square caps, mitred joins.
QPen DefaultPen(const QColor& colour, double width)
{
    // QPen's own default join is a bevel, so the mitre has to be asked for; otherwise the corner
    // at (60, 20) in the stroke cases would be cut off.
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

// Cases whose edges lie on straight rectangles mostly allow no difference, while strokes and arcs
// allow a few pixels. The pen and the colour-and-width strokes are compared with the same
// reference, so both forms must look alike.
const PixelCase pixelCases[] = {
    {"fill at a fractional rectangle", "s:PaintRect(R(10.5, 10.25, 20.5, 15.75), C(1, 0, 0))",
     [](QPainter& p) { p.fillRect(QRectF(10.5, 10.25, 20.5, 15.75), QColor(255, 0, 0)); }, 0},
    {"the new transform applies first",
     "s:Transform({{1, 0, 0}, {0, 1, 0}, {10, 4, 1}}) s:Transform({{2, 0, 0}, {0, 3, 0}, {0, 0, 1}}) "
     "s:PaintRect(R(1, 1, 5, 5), C(0, 0, 1))",
     [](QPainter& p) {
         // The scale is added last but acts on points first: (1, 1) becomes (2, 3) and then moves
         // to (12, 7), and the 5 by 5 square ends up 10 by 15. The opposite order would put the
         // corner at (22, 15).
         p.translate(10, 4);
         p.scale(2, 3);
         p.fillRect(QRectF(1, 1, 5, 5), QColor(0, 0, 255));
     },
     0},
    {"a clip to a path", "local path = Path.newPath(ctx) path:AddRect(R(8, 12, 20, 30)) s:Clip(path) "
                         "s:PaintRect(R(0, 0, 64, 64), C(0, 1, 0))",
     [](QPainter& p) {
         // The script fills the whole area, so only the clip keeps the green within 20 by 30
         // pixels.
         p.setClipRect(QRectF(8, 12, 20, 30));
         p.fillRect(QRectF(0, 0, 64, 64), QColor(0, 255, 0));
     },
     0},
    {"a pen stroke", "local path = Path.newPath(ctx) path:MoveTo(4, 20) path:LineTo(60, 20) path:LineTo(60, 50) "
                     "s:StrokePath(path, Pen.newPen(ctx, C(0, 1, 0), 3))",
     [](QPainter& p) {
         p.setPen(DefaultPen(QColor(0, 255, 0), 3));
         p.drawPolyline(QPolygonF({{4, 20}, {60, 20}, {60, 50}}));
     },
     12},
    {"a colour-and-width stroke", "local path = Path.newPath(ctx) path:MoveTo(4, 20) path:LineTo(60, 20) "
                                  "path:LineTo(60, 50) s:StrokePath(path, C(0, 1, 0), 3)",
     [](QPainter& p) {
         p.setPen(DefaultPen(QColor(0, 255, 0), 3));
         p.drawPolyline(QPolygonF({{4, 20}, {60, 20}, {60, 50}}));
     },
     12},
    {"dashes in surface units", "local pen = Pen.newPen(ctx, C(1, 0, 0), 2) pen:SetDashPattern(4, 2) "
                                "local path = Path.newPath(ctx) path:MoveTo(2, 31) path:LineTo(62, 31) s:StrokePath(path, pen)",
     [](QPainter& p) {
         QPen pen = DefaultPen(QColor(255, 0, 0), 2);
         // QPen counts dashes in pen widths and the script in surface units, so with a width of 2
         // the script's 4 and 2 become 2 and 1.
         pen.setDashPattern({2, 1});
         p.setPen(pen);
         p.drawLine(QPointF(2, 31), QPointF(62, 31));
     },
     4},
    {"an arc after a line continues the figure",
     "local path = Path.newPath(ctx) path:MoveTo(8, 8) path:LineTo(36, 8) path:AddArc(P(36, 28), 20, 270, 90) "
     "path:LineTo(8, 48) path:ClosePath() s:FillPath(path, C(1, 0, 0))",
     [](QPainter& p) {
         QPainterPath path;
         path.moveTo(8, 8);
         path.lineTo(36, 8);
         // The script's angles grow clockwise on screen and Qt's counter-clockwise, so both values
         // are negated: 270 is the same direction as 90, and a sweep of 90 becomes -90. The arc
         // starts at (36, 8), exactly where the line ended, and finishes at (56, 28).
         path.arcTo(QRectF(16, 8, 40, 40), 90, -90);
         path.lineTo(8, 48);
         path.closeSubpath();
         p.fillPath(path, QColor(255, 0, 0));
     },
     12},
    {"an arc from 20 degrees sweeping 140 below its centre",
     "local path = Path.newPath(ctx) path:AddArc(P(32, 32), 20, 20, 140) s:StrokePath(path, C(0, 0, 1), 2)",
     [](QPainter& p) {
         QPainterPath path;
         const QRectF bounds(12, 12, 40, 40);
         // Starts the figure at the arc's first point; without it Qt would draw a line from the
         // origin to the arc.
         path.arcMoveTo(bounds, -20);
         // From 20 degrees the sweep of 140 runs through 90, which points down, to 160. The box is
         // the circle's centre of 32 minus and plus the radius of 20.
         path.arcTo(bounds, -20, -140);
         p.setPen(DefaultPen(QColor(0, 0, 255), 2));
         p.drawPath(path);
     },
     12},
    {"part of an image at half opacity",
     "local ictx, is = supplier:CreateOffscreenSurface(16, 16, false) is:PaintRect(R(0, 0, 8, 16), C(1, 0, 0)) "
     "is:PaintRect(R(8, 0, 8, 16), C(0, 1, 0)) local image = is:GetSurfaceImage() is:Release() ictx:Release() "
     "s:DrawImage2(image, R(0, 0, 64, 64), R(8, 0, 8, 16), 0.5)",
     [](QPainter& p) {
         // The source rectangle is the right half of the small image, which is plain green.
         // Stretched over the whole target it must equal a green fill at the same opacity, with no
         // red.
         p.setOpacity(0.5);
         p.fillRect(QRectF(0, 0, 64, 64), QColor(0, 255, 0));
     },
     128},
};

}

TEST_F(DrawingTest, DrawsAsPlainQPainterDoes)
{
    for (const PixelCase& pixelCase : pixelCases) {
        SCOPED_TRACE(pixelCase.name);
        const QImage scripted = Scripted(pixelCase.statements);
        // Without an image there is nothing to compare, so the test stops here, with the trace
        // naming the case.
        ASSERT_FALSE(scripted.isNull());
        EXPECT_LE(Differing(scripted, Painted(pixelCase.paint)), pixelCase.allowed);
    }
}

TEST_F(DrawingTest, StrokeTakesAPenOrAColourAndWidth)
{
    // A colour without a width has to raise an error that names both the method and the missing
    // number.
    const std::string error = Error("local ctx, s = supplier:CreateOffscreenSurface(8, 8, false) "
                                    "s:StrokePath(Path.newPath(ctx), C(1, 0, 0))");
    EXPECT_NE(error.find("StrokePath"), std::string::npos) << error;
    EXPECT_NE(error.find("number expected"), std::string::npos) << error;
}

TEST_F(DrawingTest, ShadersEndInTheirColours)
{
    // The colours run along x from red at 0 to blue at 64, so the first and last pixels are nearly
    // pure. The limits of 240 and 16 leave room for the pixel centres lying half a pixel inside
    // the ends.
    const QImage linear = Scripted("local path = Path.newPath(ctx) path:AddRect(R(0, 0, 64, 64)) "
                                   "s:ShadePath(path, Shader.newLinearShader(ctx, P(0, 0), P(64, 0), C(1, 0, 0), C(0, 0, 1)))");
    EXPECT_GT(qRed(linear.pixel(0, 32)), 240);
    EXPECT_LT(qBlue(linear.pixel(0, 32)), 16);
    EXPECT_GT(qBlue(linear.pixel(63, 32)), 240);
    EXPECT_LT(qRed(linear.pixel(63, 32)), 16);
    // The second point lies on the rim, which makes the radius 20. The two dark samples are 28 and
    // 22 away from the centre, so they show that the end colour goes on beyond the rim.
    const QImage radial = Scripted("local path = Path.newPath(ctx) path:AddRect(R(0, 0, 64, 64)) "
                                   "s:ShadePath(path, Shader.newRadialShader(ctx, P(32, 32), P(52, 32), C(1, 1, 1), C(0, 0, 0)))");
    EXPECT_GT(qGreen(radial.pixel(32, 32)), 240);
    EXPECT_LT(qGreen(radial.pixel(32, 60)), 16);
    EXPECT_LT(qGreen(radial.pixel(54, 32)), 16);
}

TEST_F(DrawingTest, ClipBoundsAreWholeAndTestedOnTheEnclosingPixels)
{
    // The clip covers x from 2 to 12. The first rectangle spans 1.5 to 2.5, grows to the whole
    // pixels 1 to 3 and so overlaps it. The second spans 0.5 to 1.5, grows to 0 to 2 and only
    // touches the edge, which does not count.
    Run("local ctx, s = supplier:CreateOffscreenSurface(64, 64, false) local path = Path.newPath(ctx) "
        "path:AddRect(R(2, 0, 10, 10)) s:Clip(path) bounds = s:GetClipBounds() "
        "straddling = s:IsWithinClipBounds(R(1.5, 0, 1, 1)) outside = s:IsWithinClipBounds(R(0.5, 0, 1, 1)) "
        "s:Release() ctx:Release()");
    EXPECT_EQ(Eval("bounds.left .. ' ' .. bounds.top .. ' ' .. bounds.width .. ' ' .. bounds.height"), "2 0 10 10");
    EXPECT_EQ(Eval("straddling"), "1");
    EXPECT_EQ(Eval("outside"), "0");
    // The answer is a number, and in Lua 0 is true as well, so scripts have to compare it and not
    // test it directly.
    EXPECT_EQ(Eval("type(straddling)"), "number");
}

// Numbers no pixel or delay can be: the test of a clip and the debug delay take them without undefined behaviour.
TEST_F(DrawingTest, NumbersBeyondAnyPixelAreTakenAsTheNearestOrNone)
{
    // The expression 0/0 gives a NaN. The odd delays only have to be accepted without an error,
    // and the last call sets the delay back to 0 so that later drawing is not slowed.
    Run("local ctx, s = supplier:CreateOffscreenSurface(64, 64, false) "
        "huge = s:IsWithinClipBounds(R(-1e30, -1e30, 2e30, 2e30)) "
        "nan = s:IsWithinClipBounds(R(0/0, 0, 10, 10)) far = s:IsWithinClipBounds(R(1e30, 0, 10, 10)) "
        "s:Release() ctx:Release() "
        "for _, delay in ipairs{0/0, 1e30, -1e30, -5} do V.SetRedrawDebugDelay(delay) end V.SetRedrawDebugDelay(0)");
    // The three answers are joined: 1 for the rectangle that covers everything, then 0 for the NaN
    // one and 0 for the one far outside.
    EXPECT_EQ(Eval("huge .. nan .. far"), "100");
}

TEST_F(DrawingTest, AntiAliasPolicyTakesOnlyItsThreeValues)
{
    // The value 1.5 lies between two policies and must be ignored, not rounded, so the policy set
    // just before it, 0, is read back.
    Run("ctx, s = supplier:CreateOffscreenSurface(8, 8, false) s:SetAntiAliasPolicy(0) s:SetAntiAliasPolicy(1.5) "
        "kept = s:GetAntiAliasPolicy() s:SetAntiAliasPolicy(S.kAntiAliasPolicy_High) high = s:GetAntiAliasPolicy() "
        "s:Release() ctx:Release()");
    EXPECT_EQ(Eval("kept"), "0");
    EXPECT_EQ(Eval("high"), "2");
}

TEST_F(DrawingTest, TextTakesTheDefaultSizeAndFont)
{
    const QImage defaulted = Scripted("s:DrawString('Wg', 32, 40, C(0, 0, 0), 1, nil)");
    const QImage sized = Scripted("s:DrawString('Wg', 32, 40, C(0, 0, 0), 1, " +
                                  std::to_string(qelui::controls::UI_ControlView::DefaultTextSize()) + ")");
    // A tolerance of 0 asks for identical pixels: leaving the size as nil must draw exactly like
    // passing the default size.
    EXPECT_EQ(Differing(defaulted, sized, 0), 0);
    // Guards the comparison above, which two blank images would pass as well.
    EXPECT_GT(Differing(defaulted, Painted([](QPainter&) {}), 0), 0);
    // Leaving the font out and passing nil must measure the same width.
    Run("plain = V.MeasureStringWidth('Some text', 12) named = V.MeasureStringWidth('Some text', 12, nil)");
    EXPECT_EQ(Eval("plain == named and plain > 0"), "true");
    Run("fits = V.TruncateString('Short', 1000) cut = V.TruncateString('A much longer text than fits', 40)");
    EXPECT_EQ(Eval("fits"), "Short");
    // The three escapes are the UTF-8 bytes of the ellipsis character. The full text has 28 bytes,
    // so the cut one must be shorter even with those three added.
    EXPECT_EQ(Eval("cut:sub(-3) == '\\226\\128\\166' and #cut < 28"), "true");
    // The limit of 40 applies to the result with its ellipsis, not just to the text that was kept.
    EXPECT_EQ(Eval("V.MeasureStringWidth(cut) <= 40"), "true");
}

}
